/*
 * Reads and replaces whole JSON files and converts their numbers, whatever form they were stored
 * in, to integers that saturate instead of overflowing. Reading numbers goes through readInt64,
 * which picks a conversion by the value's type; int64ToJson is its counterpart for writing. The
 * functions keep no state between calls.
 */
#include "library/LibraryFiles.h"

#include "service/BoundedJson.h"

#include <cmath>
#include <limits>

namespace Karvo::Pelorin::Tone3000::LibraryFiles
{

juce::var readJson (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    return parseJsonWithNestingLimit (file.loadFileAsString());
}

bool writeJson (const juce::File& file, const juce::var& value)
{
    const auto text = juce::JSON::toString (value, true, 15);
    return file.replaceWithText (text, false, false, "\r\n");
}

bool writeThroughTemporary (const juce::File& file, const std::function<void (juce::OutputStream&)>& write)
{
    // A sibling of the target; its destructor deletes it if an early return leaves it behind.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes the stream before the move, as Windows may refuse to move a file
        // still open.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        write (out);
        out.flush();

        // Checked after the flush, since buffered bytes can fail only then; the old file is still
        // untouched.
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

namespace
{

std::int64_t leadingInteger (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulated as a negative number, whose range holds the most negative value too.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t result = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        const auto digit = (std::int64_t) (*p - '0');

        // Tests whether the next step would pass the lowest value, without computing it. After
        // 922337203685477580 the bound for digit 8 is -922337203685477580, so 8 still fits; for
        // digit 9 it is -922337203685477579, so the result saturates.
        if (result < (lowest + digit) / 10)
        {
            result = lowest;
            break;
        }

        result = result * 10 - digit;
    }

    if (negative)
        return result;

    // The lowest value has no positive counterpart, so the text "9223372036854775808" gives
    // 9223372036854775807.
    return result == lowest ? std::numeric_limits<std::int64_t>::max() : -result;
}

std::int64_t truncatedDouble (double value)
{
    if (std::isnan (value))
        return 0;

    // 2^63 as a double; anything at or beyond it is out of range.
    constexpr double limit = 9223372036854775808.0;

    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();

    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();

    // Both range checks must come first: casting a double outside the integer's range is
    // undefined.
    return (std::int64_t) value;
}

} // namespace

std::int64_t readInt64 (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (std::int64_t) static_cast<juce::int64> (value);

    if (value.isDouble())
        return truncatedDouble ((double) value);

    if (value.isString())
        return leadingInteger (value.toString());

    return 0;
}

int readLow32 (const juce::var& value)
{
    // Keeps the low bits instead of saturating: 4294967301 (2^32 + 5) gives 5, and -1 stays -1.
    return (int) (std::uint32_t) (std::uint64_t) readInt64 (value);
}

std::int64_t negativeMagnitude (std::int64_t value) noexcept
{
    if (value == std::numeric_limits<std::int64_t>::min())
        return -std::numeric_limits<std::int64_t>::max();
    return value < 0 ? value : -value;
}

juce::var int64ToJson (std::int64_t value)
{
    constexpr std::int64_t eighteenDigits = 999999999999999999;
    if (value >= -eighteenDigits && value <= eighteenDigits)
        return (juce::int64) value;
    return juce::String (value);
}

std::uint64_t unsignedMagnitude (std::int64_t value) noexcept
{
    // Unsigned subtraction wraps, so -5 gives 5 and the lowest value gives 2^63 without signed
    // overflow.
    return value < 0 ? (std::uint64_t) 0 - (std::uint64_t) value : (std::uint64_t) value;
}

juce::String sharedLockName (const juce::String& prefix, const juce::File& fileOrFolder)
{
    // Hashes the path's text, so instances share a lock only when they spell the path alike.
    const auto hash = (std::uint64_t) fileOrFolder.getFullPathName().hashCode64();
    return prefix + juce::String::toHexString ((juce::int64) hash);
}

std::int64_t nowMilliseconds()
{
    return juce::Time::currentTimeMillis();
}

} // namespace Karvo::Pelorin::Tone3000::LibraryFiles
