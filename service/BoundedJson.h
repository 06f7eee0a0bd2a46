#pragma once

// JSON texts stored in saved states (the tone and model records of the browser tree)
// come from host projects and preset files, which users share. juce::JSON parses
// recursively with no depth limit, so a text of a few hundred thousand "[" overflows
// the stack. These helpers look at the nesting first; the records this program writes
// are one or two levels deep.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// Deeper than any record of ours, far below what the parser's recursion can bear.
inline constexpr int maxStoredJsonNesting = 64;

// [any thread] Whether `text` opens more than `maxDepth` objects or arrays inside one
// another. Brackets inside quoted strings (either quote, with backslash escapes) do not
// count; the text need not be valid JSON.
bool jsonNestingExceeds (const juce::String& text, int maxDepth);

// [any thread] juce::JSON::parse of `text`, or a void var when the text nests deeper
// than `maxDepth` (a void var is also what the parser gives for text that is not JSON).
juce::var parseJsonWithNestingLimit (const juce::String& text, int maxDepth = maxStoredJsonNesting);

} // namespace Karvo::Pelorin::Tone3000
