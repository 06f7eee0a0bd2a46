#pragma once

// Hands a target's input to a reader of files as the whole content of a file. An empty
// input becomes an empty file: juce::File::replaceWithData deletes the file when it is given
// nothing, so a reader would only ever see a missing file, never an empty one.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace fuzzinput
{

// [any thread] Replaces `file` with the input's bytes; its folder must exist.
inline void writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    if (size > 0)
    {
        file.replaceWithData (data, size);
        return;
    }

    file.deleteFile();
    file.create();
}

} // namespace fuzzinput
