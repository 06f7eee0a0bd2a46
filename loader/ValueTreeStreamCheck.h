#pragma once

// juce::ValueTree::readFromStream trusts the counts and lengths it reads: a damaged
// stream that declares two billion array items fills memory until the process dies,
// and one nested a million levels deep overflows the stack. A loader node's "data" is
// such a stream, taken from host projects and shared preset files, and a binary preset
// is one. This check walks the stream the way JUCE's reader does, without building
// anything, and rejects it when a declared count or byte length exceeds what is left of
// the data, or when trees and arrays nest deeper than any slot state does.
//
// It also rejects a stream cut short. JUCE's reader takes the end of the data for an
// empty text or a count of 0, so a stream that ends early reads as a smaller tree (a
// preset without its cab, a model without its settings); here every declared name,
// value and child must be there, and a declared child must be a tree. Bytes after a
// whole tree are ignored, as the reader ignores them.
//
// A tree that names one property twice is rejected too: JUCE's reader compares the two
// values, and two empty binary values make it pass a null pointer to memcmp. So is one
// whose type or property names could not be written into the plug-in's saved state,
// which is XML: a binary preset becomes that state, and a name that is not valid UTF-8,
// or no XML name, makes every project saved after it one that no longer restores. Text
// values are not checked: JUCE re-encodes what it reads into well-formed sequences, and
// the XML writer stores every character beyond ASCII as a character reference that
// reads back as it was.
//
// A stream written by juce::ValueTree::writeToStream from a tree of ours always passes.

#include <cstddef>

namespace Karvo::Pelorin
{

// Far deeper than a slot engine's state (a tree with a "Model" child).
inline constexpr int maxValueTreeStreamNesting = 32;

// [any thread] Whether juce::ValueTree::readFromStream reads `data` whole, without
// running away on declared sizes or nesting, into a tree whose names a saved state can
// hold. Empty data, or data whose tree type is empty, passes (it reads as an invalid tree).
bool isSafeValueTreeStream (const void* data, std::size_t numBytes);

} // namespace Karvo::Pelorin
