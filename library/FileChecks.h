#pragma once

// The two file tests the library and the slot records ask everywhere: whether a file is
// there as a file, and a File from a stored path text (only an absolute one: a relative
// text would be taken from the working folder).

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] A non-empty path that exists as a file, not a folder.
inline bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

// [any thread] The file of an absolute path text; an empty File for anything else.
inline juce::File fileFromPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

} // namespace Karvo::Pelorin::Tone3000
