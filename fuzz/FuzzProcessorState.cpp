// A saved plug-in state as a host project brings it, through the whole of
// setStateInformation into a prepared processor: the bounded reader, the preset filter,
// the parameters, the rig's slots (models built, impulse responses decoded), the browser
// tree and the preset session; then the state saved back as the host would save it next.

#include "FuzzTarget.h"
#include "PreparedProcessor.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzenv::preparedProcessor();

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    processor.setStateInformation (data, static_cast<int> (size));
    fuzzenv::dispatchPendingMessages();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
