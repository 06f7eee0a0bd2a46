#pragma once

// JSON texts stored in saved states (the tone and model records of the browser tree) come
// from host projects and preset files, which users share. They are read through the one
// checked JSON reading of loader/BoundedJson.h (nesting, long numbers, invalid UTF-8);
// these are its names for the TONE3000 code.

#include "loader/BoundedJson.h"

namespace Karvo::Pelorin::Tone3000
{

// Deeper than any record of ours, far below what the parser's recursion can bear.
inline constexpr int maxStoredJsonNesting = maxJsonNesting;

using Karvo::Pelorin::jsonNestingExceeds;

// [any thread] juce::JSON::parse of `text`, or a void var when the text nests deeper than
// `maxDepth`, holds a number JUCE's parser would overflow on, or is not valid UTF-8 (a
// void var is also what the parser gives for text that is not JSON).
inline juce::var parseJsonWithNestingLimit (const juce::String& text, int maxDepth = maxStoredJsonNesting)
{
    return parseBoundedJson (text, maxDepth);
}

} // namespace Karvo::Pelorin::Tone3000
