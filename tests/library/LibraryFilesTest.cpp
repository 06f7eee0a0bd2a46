/*
 * Pins down the number, JSON and naming helpers on which the library's files rest. The first two
 * tests give the integer helpers values at the edges of the 64-bit range. The next two go through
 * real files, one to show that ids come back exactly and one to show that extreme nesting is
 * refused. The last fixes the text of the lock names.
 */
#include "library/LibraryFiles.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

TEST (LibraryFilesTest, numbersOfEveryFormReadAsSixtyFourBitIntegers)
{
    struct Case
    {
        juce::var value;
        std::int64_t expected;
    };

    // Doubles lose their fraction towards zero and stop at the ends of the range. Text counts by
    // its leading number after any spaces, and what holds no number gives 0. The second value is
    // 2^53 + 1, which would come out one lower if it passed through a double.
    const Case cases[] {
        { 5, 5 },
        { (juce::int64) 9007199254740993, 9007199254740993 }, // not representable as a double
        { 3.9, 3 },
        { -3.9, -3 },
        { 1.0e300, int64Max },
        { -1.0e300, int64Min },
        { std::nan (""), 0 },
        { "123abc", 123 },
        { " -42", -42 },
        { "abc", 0 },
        { "99999999999999999999999", int64Max },
        { "-99999999999999999999999", int64Min },
        { "-9223372036854775808", int64Min },
        { juce::var(), 0 },
        { juce::Array<juce::var> { 1 }, 0 },
    };

    for (const auto& c : cases)
    {
        // JUCE's text of a double converts it to int first, which a NaN may not be.
        SCOPED_TRACE (c.value.isDouble() ? std::to_string ((double) c.value) : c.value.toString().toStdString());
        EXPECT_EQ (LibraryFiles::readInt64 (c.value), c.expected);
    }

    // 0x100000005 is 2^32 + 5, so dropping the upper half leaves 5.
    EXPECT_EQ (LibraryFiles::readLow32 ((juce::int64) 0x100000005LL), 5);
    EXPECT_EQ (LibraryFiles::readLow32 (-7), -7);
}

TEST (LibraryFilesTest, magnitudesNeverOverflow)
{
    EXPECT_EQ (LibraryFiles::negativeMagnitude (5), -5);
    EXPECT_EQ (LibraryFiles::negativeMagnitude (-5), -5);
    // int64Min has no positive counterpart, so its result is moved up by one to -int64Max, which
    // can still be negated.
    EXPECT_EQ (LibraryFiles::negativeMagnitude (int64Min), -int64Max);
    EXPECT_EQ (LibraryFiles::negativeMagnitude (int64Max), -int64Max);
    // The magnitude of int64Min is 2^63, one more than a signed 64-bit integer holds, hence the
    // unsigned result.
    EXPECT_EQ (LibraryFiles::unsignedMagnitude (int64Min), (std::uint64_t) 1 << 63);
    EXPECT_EQ (LibraryFiles::unsignedMagnitude (-3), 3u);
}

TEST (LibraryFilesTest, largeIdsSurviveAWriteAndReadExactly)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("ids.json");
    // The first and last are odd numbers beyond 2^53, which a double would round to a neighbour.
    const std::int64_t ids[] { 9007199254740993, int64Max, int64Min, -9007199254740995 };

    juce::Array<juce::var> written;
    for (auto id : ids)
        written.add (LibraryFiles::int64ToJson (id));
    written.add (LibraryFiles::int64ToJson (999999999999999999));

    ASSERT_TRUE (LibraryFiles::writeJson (file, written));
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // Up to 18 digits as a number; longer ones as text, which no parser can overflow on.
    EXPECT_TRUE (text.contains (",999999999999999999]") || text.contains (", 999999999999999999]"));
    EXPECT_TRUE (text.contains ("\"9223372036854775807\""));

    const auto read = LibraryFiles::readJson (file);
    ASSERT_TRUE (read.isArray());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (LibraryFiles::readInt64 (read[i]), ids[i]);
    // The 18-digit value must come back as an integer kind; a string would also pass through
    // readInt64 and hide the difference.
    EXPECT_TRUE (read[4].isInt64() || read[4].isInt());
}

TEST (LibraryFilesTest, deeplyNestedFilesReadAsNothing)
{
    const auto file = librarytest::writeFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                  .getChildFile ("deep.json"),
                                              juce::String::repeatedString ("[", 200000));
    // The unclosed text is refused in any case; what counts is that 200000 levels are refused
    // without exhausting the stack.
    EXPECT_TRUE (LibraryFiles::readJson (file).isVoid());
}

TEST (LibraryFilesTest, lockNamesCarryTheHexadecimalHashOfThePath)
{
    // "/a": 47 * 101 + 97 = 4844 = 0x12ec
    EXPECT_EQ (LibraryFiles::sharedLockName ("Pelorin-Tone3000-Temp-", juce::File ("/a")), "Pelorin-Tone3000-Temp-12ec");

    const auto name = LibraryFiles::sharedLockName ("P-", juce::File ("/a/much/longer/path/that/wraps/around"));
    // A long path overflows the 64-bit hash. Hexadecimal digits alone also rule out a minus sign,
    // and the next check rules out padding with zeros.
    EXPECT_TRUE (name.substring (2).containsOnly ("0123456789abcdef"));
    EXPECT_NE (name[2], '0');
}

} // namespace
} // namespace librarytest
