/*
 * Reads integers out of parsed JSON without an out-of-range cast from double. jsonInt64 and
 * jsonInt32 share one clamping template, while leadingInt64 parses digits itself and answers 0
 * instead of clamping.
 */
#include "service/JsonValues.h"

#include <cmath>
#include <limits>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

template <typename Integer>
Integer clampedInteger (const juce::var& value)
{
    constexpr auto low = static_cast<double> (std::numeric_limits<Integer>::min());
    // For int64 this rounds up to 2^63, one above the real maximum, so the test below has to be
    // >=: a double equal to `high` would not fit.
    constexpr auto high = static_cast<double> (std::numeric_limits<Integer>::max());

    if (value.isDouble() || value.isString())
    {
        const auto number = value.isDouble() ? static_cast<double> (value) : value.toString().trim().getDoubleValue();

        // NaN fails every comparison, so it would pass both range tests and reach the cast.
        if (std::isnan (number))
            return 0;

        // Whole-number texts keep their full precision (ids above 2^53 stay exact).
        if (value.isString() && ! value.toString().containsAnyOf (".eE"))
        {
            // As a double, "9007199254740993" would lose its last digit. "1e3" holds an exponent
            // and takes the double path to 1000.
            const auto whole = value.toString().trim().getLargeIntValue();
            return static_cast<Integer> (juce::jlimit<juce::int64> (static_cast<juce::int64> (std::numeric_limits<Integer>::min()),
                                                                   static_cast<juce::int64> (std::numeric_limits<Integer>::max()),
                                                                   whole));
        }

        if (number <= low)
            return std::numeric_limits<Integer>::min();

        if (number >= high)
            return std::numeric_limits<Integer>::max();

        // The cast drops the fraction: 3.9 reads as 3 and -3.9 as -3.
        return static_cast<Integer> (number);
    }

    // Integers and booleans need no range test before this conversion, only the clamp after it:
    // 3000000000 read as int32 becomes 2147483647.
    const auto whole = static_cast<juce::int64> (value);
    return static_cast<Integer> (juce::jlimit<juce::int64> (static_cast<juce::int64> (std::numeric_limits<Integer>::min()),
                                                           static_cast<juce::int64> (std::numeric_limits<Integer>::max()),
                                                           whole));
}

} // namespace

bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var jsonMember (const juce::var& object, const char* key)
{
    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperty (juce::Identifier (key));

    return {};
}

std::int64_t jsonInt64 (const juce::var& value)
{
    return clampedInteger<std::int64_t> (value);
}

std::int32_t jsonInt32 (const juce::var& value)
{
    return clampedInteger<std::int32_t> (value);
}

std::int64_t leadingInt64 (const juce::String& text)
{
    // Kept in a variable because `p` points into its storage.
    const auto trimmed = text.trim();
    const auto* p = trimmed.toRawUTF8();
    bool negative = false;
    // One sign at most is stepped over, so "+-5" has no digit next and gives 0.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    std::uint64_t value = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        any = true;
        const auto digit = (std::uint64_t) (*p - '0');
        // Tested before multiplying, so the unsigned value cannot wrap. From 922337203685477580
        // one more digit still fits in 64 bits, and the test after the loop turns away a result
        // above INT64_MAX.
        if (value > (std::uint64_t) INT64_MAX / 10)
            return 0;
        value = value * 10 + digit;
    }
    if (! any || value > (std::uint64_t) INT64_MAX)
        return 0;
    // The value is at most INT64_MAX here, so the negation cannot overflow.
    return negative ? -(std::int64_t) value : (std::int64_t) value;
}

} // namespace Karvo::Pelorin::Tone3000
