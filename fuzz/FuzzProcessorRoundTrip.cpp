// A saved plug-in state as a host project brings it, restored into a prepared processor and
// saved; that saved state restored and saved again must give the same bytes. A host saves
// and reopens a project many times: a state that changes on every round drifts from what
// the user set, and one that does not restore as it was saved loses it.

#include "FuzzTarget.h"
#include "PreparedProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
juce::MemoryBlock restoreAndSave (PluginProcessor& processor, const void* data, int size)
{
    processor.setStateInformation (data, size);
    fuzzenv::dispatchPendingMessages();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}

juce::String xmlOf (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->toString() : juce::String ("(no XML)");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzenv::preparedProcessor();

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const auto first = restoreAndSave (processor, data, static_cast<int> (size));
    const auto second = restoreAndSave (processor, first.getData(), static_cast<int> (first.getSize()));

    if (first != second)
    {
        std::fprintf (stderr, "the state changed on its way round\n  saved:         %s\n  saved again:   %s\n",
                      xmlOf (first).toRawUTF8(), xmlOf (second).toRawUTF8());
        std::abort();
    }

    return 0;
}
