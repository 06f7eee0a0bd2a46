#pragma once

// The one bound on the size of a model file's text, for every road that reads or parses
// one: a dropped or chosen file, a project, a preset, the library. Parsing allocates many
// times a text's bytes, and a JSON value that runs out of memory while it is built ends
// the process (its destructor needs memory again while it unwinds), so the size is judged
// before anything parses. Real models are under 5 MB; a container of 1000 submodels is
// 1.2 MB.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Karvo::NeuralAmpLoader
{

inline constexpr std::size_t maxModelTextBytes = std::size_t (32) << 20;

// [any thread] Whether a model text of `bytes` bytes may be parsed.
inline bool isWithinModelTextBound (std::size_t bytes)
{
    return bytes <= maxModelTextBytes;
}

// [not the audio thread] A file's bytes, no more than `largest` + 1 of them (all of them
// when `largest` is negative). Empty for a file that cannot be opened and for anything
// but a regular file (loader/RegularFile.h).
juce::MemoryBlock readFileUpTo (const juce::File& file, juce::int64 largest = -1);

// [not the audio thread] A model file's bytes, reading no more than one byte past the
// bound: a larger file gives maxModelTextBytes + 1 bytes, which every reader refuses as
// too large, so it fails the way any unreadable model fails.
inline juce::MemoryBlock readModelFileWithinBound (const juce::File& file)
{
    return readFileUpTo (file, (juce::int64) maxModelTextBytes);
}

} // namespace Karvo::NeuralAmpLoader
