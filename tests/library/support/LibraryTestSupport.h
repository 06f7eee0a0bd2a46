#pragma once

// Small helpers of the library tests: files with given bytes, JSON texts of files, and a
// clean application-data and documents tree per test.

#include <juce_core/juce_core.h>

namespace librarytest
{

// Writes `text` to `file`, creating its folders; returns the file.
juce::File writeFile (const juce::File& file, const juce::String& text);

// The parsed content of a JSON file (void when missing or no JSON).
juce::var readJsonFile (const juce::File& file);

// Deletes the application-data and documents product folders of the private home, so a
// test starts from nothing.
void clearProgramData();

// A juce::var object built from name-value pairs.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members);

} // namespace librarytest
