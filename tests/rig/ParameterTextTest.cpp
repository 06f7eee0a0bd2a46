/*
 * Checks both directions of the parameter texts: values formatted for display, and typed text read
 * back as values. Each test walks a table and streams the failing input into the message, so one
 * bad row does not hide the rest. The formatters differ in signature, so small lambdas bring them
 * to one shape for a common table.
 */
#include "rig/ParameterText.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using namespace Karvo::Pelorin;

struct ValueToTextCase
{
    const char* function;
    std::function<juce::String (float, int)> toText;
    float value;
    // Zero or a negative number means no limit; a limit beyond the text's length changes nothing.
    int maximumLength;
    const char* expected;
};

const auto gate = [] (float v, int n) { return gateValueToText (v, n); };
const auto decibels = [] (float v, int n) { return decibelValueToText (v, n); };
const auto percent = [] (float v, int n) { return percentValueToText (v, n); };
// The cast drops any fraction, so sample rows should use whole values.
const auto samples = [] (float v, int n) { return samplesValueToText (static_cast<int> (v), n); };

TEST (ParameterTextTest, valuesReadAsTheirTexts)
{
    // The gate's words win within a small tolerance of its end points: -63.9995 reads "Off", while
    // -63.99 is already a number and rounds to "-64.0 dB". Values rounding to zero must lose their
    // minus sign, as -0.04 does.
    const ValueToTextCase cases[] = {
        { "gate", gate, -64.0f, 0, "Off" },
        { "gate", gate, -63.9995f, 0, "Off" },
        { "gate", gate, -63.99f, 0, "-64.0 dB" },
        { "gate", gate, 0.0f, 0, "Closed" },
        { "gate", gate, -0.0005f, 0, "Closed" },
        { "gate", gate, -40.0f, 0, "-40.0 dB" },
        { "gate", gate, -64.0f, 2, "Of" },
        { "decibels", decibels, -0.04f, 0, "0.0 dB" },
        { "decibels", decibels, 0.04f, 0, "0.0 dB" },
        { "decibels", decibels, -0.06f, 0, "-0.1 dB" },
        { "decibels", decibels, -12.5f, 4, "-12." },
        { "decibels", decibels, -12.5f, 0, "-12.5 dB" },
        { "decibels", decibels, -12.5f, -3, "-12.5 dB" },
        { "decibels", decibels, -12.5f, 8, "-12.5 dB" },
        { "decibels", decibels, 6.66f, 0, "6.7 dB" },
        { "percent", percent, 100.0f, 0, "100.0%" },
        { "percent", percent, -0.01f, 0, "0.0%" },
        { "percent", percent, -33.33f, 0, "-33.3%" },
        { "samples", samples, 120.0f, 0, "120 sp" },
        { "samples", samples, 50000.0f, 3, "500" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value, c.maximumLength), juce::String (c.expected))
            << c.function << " of " << c.value << " limited to " << c.maximumLength;
}

TEST (ParameterTextTest, lengthLimitCountsCharactersNotBytes)
{
    // The literal is split because a hex escape takes every hex digit after it, so "12" would join
    // \xb1. The sign is two bytes but one character: a limit of 3 keeps it and "12", four bytes in
    // all.
    const auto text = juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "12.5 dB"));
    EXPECT_EQ (limitTextLength (text, 3), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "12")));
}

TEST (ParameterTextTest, typedNumbersAreRead)
{
    // Cleaning may keep more than the value uses: "1.5.2" stays whole yet reads as 1.5, and "1,5"
    // stops at the comma.
    const struct
    {
        const char* text;
        const char* cleaned;
        float value;
    } cases[] = {
        { "+ 12 dB", "12", 12.0f },
        { "  ++ 4", "4", 4.0f },
        { "1,5", "1,5", 1.0f },
        { "dB", "", 0.0f },
        { "", "", 0.0f },
        { "-3.25dB", "-3.25", -3.25f },
        { "-3.25 dB", "-3.25", -3.25f },
        { "\t7.5%", "7.5", 7.5f },
        { "1.5.2", "1.5.2", 1.5f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (cleanNumericText (c.text), juce::String (c.cleaned)) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ (numberTextToValue (c.text), c.value) << '"' << c.text << '"';
    }
}

TEST (ParameterTextTest, gateReadsItsWordsInAnyCase)
{
    EXPECT_EQ (gateTextToValue ("off"), -64.0f);
    EXPECT_EQ (gateTextToValue ("  OFF \n"), -64.0f);
    EXPECT_EQ (gateTextToValue ("Closed"), 0.0f);
    EXPECT_EQ (gateTextToValue (" cLoSeD\t"), 0.0f);
    EXPECT_EQ (gateTextToValue ("-40 dB"), -40.0f);
    // Only the whole word counts; other text is read as a number, here 0.
    EXPECT_EQ (gateTextToValue ("offset"), 0.0f);
}

TEST (ParameterTextTest, offsetsRoundToTheNearestSampleTiesToEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Numbers beyond int stop at
    // its limits.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        { "2.5", 2 }, { "3.5", 4 }, { "-2.5", -2 }, { "2.51", 3 }, { "12 sp", 12 }, { "+ 7", 7 }, { "sp", 0 },
        { "99999999999999999", std::numeric_limits<int>::max() },
        { "-99999999999999999", std::numeric_limits<int>::min() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (samplesTextToValue (c.text), c.value) << '"' << c.text << '"';
}

} // namespace
