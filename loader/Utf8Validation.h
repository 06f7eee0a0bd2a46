#pragma once

// JUCE's UTF-8 iteration trusts a lead byte: on a sequence cut short at the end of a text
// it steps past the terminator and reads on. Texts other people supply are checked here
// first, looking at nothing beyond the bytes given.

#include <cstddef>

namespace Karvo::Pelorin
{

// [any thread] The length of the well-formed UTF-8 sequence at text[index] (shortest
// forms only, no surrogates, nothing above U+10FFFF), or 0 when there is none there.
std::size_t utf8SequenceLength (const unsigned char* text, std::size_t index, std::size_t size) noexcept;

// [any thread] Whether all size bytes are well-formed UTF-8.
bool isValidUtf8 (const char* text, std::size_t size) noexcept;

} // namespace Karvo::Pelorin
