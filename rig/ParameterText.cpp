#include "ParameterText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Karvo::Pelorin
{
namespace
{

// One decimal in fixed notation with a point whatever the locale; magnitudes that would
// print as "-0.0" print as "0.0".
juce::String oneDecimalText (float value)
{
    const double shown = std::abs (value) < 0.05f ? 0.0 : static_cast<double> (value);
    char digits[64];
    const auto [end, error] = std::to_chars (digits, digits + sizeof (digits), shown, std::chars_format::fixed, 1);
    if (error != std::errc())
        return juce::String (shown, 1);
    return juce::String (digits, static_cast<size_t> (end - digits));
}

// Ties go to the even neighbour independently of the floating-point rounding mode a host
// may have left set.
double roundHalfToEven (double value)
{
    const double lower = std::floor (value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

} // namespace

juce::String limitTextLength (const juce::String& text, int maximumLength)
{
    if (maximumLength > 0 && text.length() > maximumLength)
        return text.substring (0, maximumLength);
    return text;
}

juce::String decibelValueToText (float value, int maximumLength)
{
    return limitTextLength (oneDecimalText (value) + " dB", maximumLength);
}

juce::String gateValueToText (float value, int maximumLength)
{
    if (value <= -63.999f)
        return limitTextLength ("Off", maximumLength);
    if (value >= -0.001f)
        return limitTextLength ("Closed", maximumLength);
    return decibelValueToText (value, maximumLength);
}

juce::String percentValueToText (float value, int maximumLength)
{
    return limitTextLength (oneDecimalText (value) + "%", maximumLength);
}

juce::String samplesValueToText (int value, int maximumLength)
{
    return limitTextLength (juce::String (value) + " sp", maximumLength);
}

juce::String cleanNumericText (const juce::String& text)
{
    auto cleaned = text.trimStart();
    while (cleaned.startsWithChar ('+'))
        cleaned = cleaned.substring (1).trimStart();
    return cleaned.initialSectionContainingOnly ("0123456789.,-");
}

float numberTextToValue (const juce::String& text)
{
    return static_cast<float> (cleanNumericText (text).getDoubleValue());
}

float gateTextToValue (const juce::String& text)
{
    const auto word = text.trim();
    if (word.equalsIgnoreCase ("off"))
        return -64.0f;
    if (word.equalsIgnoreCase ("closed"))
        return 0.0f;
    return numberTextToValue (text);
}

int samplesTextToValue (const juce::String& text)
{
    // A long run of typed digits must not overflow the conversion to int; the framework
    // limits the result to the offset range afterwards anyway.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double rounded = roundHalfToEven (cleanNumericText (text).getDoubleValue());
    return static_cast<int> (juce::jlimit (lowest, highest, rounded));
}

} // namespace Karvo::Pelorin
