#pragma once

// One checked reading for every JSON text another person supplies: model files, their
// metadata, browser records kept in saved states, the settings file. The parsers behind it
// (juce::JSON, nlohmann's copies and dump()) recurse once per bracket with no depth limit,
// JUCE 7.0.5's number reader overflows signed integers on long digit runs, and JUCE's
// UTF-8 iteration steps past the end of a text whose last character is cut short. So the
// raw bytes are judged first, in one pass that looks at nothing beyond them:
// - the text is valid UTF-8;
// - objects and arrays nest at most maxDepth deep (brackets inside strings do not count);
// - no number has an integer part of 19 or more digits or an exponent of 10 or more, nor a
//   sign, point or exponent without a digit after it.
// Records of ours nest a few levels; a model file's container nests a handful more.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Karvo::Pelorin
{

// Deeper than any record or model file of ours, far below what the parsers' recursion can bear.
inline constexpr int maxJsonNesting = 64;

enum class JsonTextFault
{
    none,
    invalidUtf8,
    tooDeep,
    numberUnreadable
};

// [any thread] The first reason the bytes may not be handed to a parser, or none. The
// text need not be valid JSON; strings open with either quote (juce::JSON accepts both)
// and honour backslash escapes.
JsonTextFault findJsonTextFault (const char* text, std::size_t size, int maxDepth = maxJsonNesting);

// [any thread] Whether text opens more than maxDepth objects or arrays inside one another.
bool jsonNestingExceeds (const juce::String& text, int maxDepth);

// [any thread] juce::JSON::parse of the text, or a void var when findJsonTextFault finds
// a fault (a void var is also what the parser gives for text that is not JSON).
juce::var parseBoundedJson (const juce::String& text, int maxDepth = maxJsonNesting);

// [any thread] The same for raw file bytes, which are checked before they become a string.
juce::var parseBoundedJson (const juce::MemoryBlock& bytes, int maxDepth = maxJsonNesting);

} // namespace Karvo::Pelorin
