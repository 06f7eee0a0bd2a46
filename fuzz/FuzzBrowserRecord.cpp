// A JSON record of the browser's tree or a model's metadata as a saved state carries it.
// The state's reader hands such records on as strings only when they are valid UTF-8, so
// other bytes are skipped here too.

#include "FuzzTarget.h"

#include "loader/ModelMetadata.h"
#include "loader/Utf8Validation.h"
#include "rig/Access.h"
#include "service/BoundedJson.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    // The raw-bytes road (the settings file, a model's bytes) takes anything.
    Karvo::Pelorin::parseBoundedJson (juce::MemoryBlock (data, size));

    if (! Karvo::Pelorin::isValidUtf8 (text, size))
        return 0;

    const auto record = juce::String::fromUTF8 (text, static_cast<int> (size));
    const auto parsed = Karvo::Pelorin::Tone3000::parseJsonWithNestingLimit (record);
    Karvo::NeuralAmpLoader::Access::isSlimmableContainer (parsed);
    Karvo::NeuralAmpLoader::readModelMetadata (record);
    return 0;
}
