#pragma once

// juce::ValueTree::readFromStream trusts the counts and lengths it reads: a damaged
// stream that declares two billion array items fills memory until the process dies,
// and one nested a million levels deep overflows the stack. A loader node's "data" is
// such a stream, taken from host projects and shared preset files. This check walks the
// stream the way JUCE's reader does, without building anything, and rejects it when a
// declared count or byte length exceeds what is left of the data, or when trees and
// arrays nest deeper than any slot state does. A stream written by
// juce::ValueTree::writeToStream always passes; bytes after the stream are ignored, as
// the reader ignores them. A tree that names one property twice is rejected too: JUCE's
// reader compares the two values, and two empty binary values make it pass a null pointer
// to memcmp.

#include <cstddef>

namespace Karvo::Pelorin
{

// Far deeper than a slot engine's state (a tree with a "Model" child).
inline constexpr int maxValueTreeStreamNesting = 32;

// [any thread] Whether juce::ValueTree::readFromStream can read `data` without running
// away on declared sizes or nesting. Empty data passes (it reads as an invalid tree).
bool isSafeValueTreeStream (const void* data, std::size_t numBytes);

} // namespace Karvo::Pelorin
