#pragma once

// Small helpers shared by the library's JSON files (the collection indexes, the recent
// models, the temporary-session manifest and the library location setting).
//
// Every one of these files is written whole, as one line of JSON, through a whole-file
// replace (JUCE writes a temporary sibling and renames it over the old file), so a reader
// in another instance never sees half a file. They are read through the nesting-limited
// parser: the files live in user folders that other programs and users can change.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace Karvo::Pelorin::Tone3000::LibraryFiles
{

// [any thread] The parsed file, or a void var when it is missing, a folder, or no JSON.
juce::var readJson (const juce::File& file);

// [any thread] Replaces `file` with `value` as single-line JSON (at most 15 decimal
// places, no byte-order mark, "\r\n" line ends); false when the write failed.
bool writeJson (const juce::File& file, const juce::var& value);

// [not the audio thread] Writes what `write` puts on the stream through a hidden temporary
// file moved over `file`, as writeJson does with its text; false when any step fails.
bool writeThroughTemporary (const juce::File& file, const std::function<void (juce::OutputStream&)>& write);

// [any thread] A JSON number of any form as a signed 64-bit integer: integers exactly,
// floating-point numbers cut toward zero and held inside the 64-bit range (NaN gives 0),
// texts by their leading sign and decimal digits (saturating), anything else 0.
std::int64_t readInt64 (const juce::var& value);

// [any thread] A 64-bit id or time as the files write it: a JSON integer while it has at
// most 18 digits, its decimal text beyond (the checked JSON reading refuses integer
// parts of 19 digits, which JUCE's parser could overflow on). readInt64 reads both exactly.
juce::var int64ToJson (std::int64_t value);

// [any thread] The low 32 bits of readInt64, for the counts.
int readLow32 (const juce::var& value);

// [any thread] -|value|, held at -(2^63 - 1) so that it never overflows and can itself be negated.
std::int64_t negativeMagnitude (std::int64_t value) noexcept;

// [any thread] |value| as an unsigned number, exact for the most negative value too.
std::uint64_t unsignedMagnitude (std::int64_t value) noexcept;

// [any thread] The name of the inter-process lock that guards a shared file or folder:
// `prefix` and the lower-case hexadecimal 64-bit JUCE hash of its full path.
juce::String sharedLockName (const juce::String& prefix, const juce::File& fileOrFolder);

// [any thread] Milliseconds since 1970 from the wall clock.
std::int64_t nowMilliseconds();

} // namespace Karvo::Pelorin::Tone3000::LibraryFiles
