#pragma once

// How the rig's parameters read as text and how typed text becomes a value. The host's
// generic editor and the knob readouts both go through these, so a value always shows
// the same way everywhere. Value-to-text functions take the host's maximum length
// (0 or less: no limit); text-to-value functions accept what a user is likely to type,
// "+12 dB" or "-3.25dB", and leave range limits to the framework.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

// [any thread] The first `maximumLength` characters (not bytes) of `text`; the whole
// text when the limit is 0 or less.
juce::String limitTextLength (const juce::String& text, int maximumLength);

// [any thread] "-12.5 dB": one decimal, a point, never a negative zero.
juce::String decibelValueToText (float value, int maximumLength);

// [any thread] "Off" at the bottom of the gate's range, "Closed" at its top, else decibels.
juce::String gateValueToText (float value, int maximumLength);

// [any thread] "100.0%": the decibel number form with a percent sign.
juce::String percentValueToText (float value, int maximumLength);

// [any thread] "120 sp": a delay-compensation offset in samples.
juce::String samplesValueToText (int value, int maximumLength);

// [any thread] The leading number of typed text: leading blanks and "+" signs dropped,
// then only the first run of digits, points, commas and minus signs kept.
juce::String cleanNumericText (const juce::String& text);

// [any thread] The typed number with a point as separator (a comma ends it); 0 when
// there is none.
float numberTextToValue (const juce::String& text);

// [any thread] "off" (any case) is -64, "closed" is 0, anything else a number.
float gateTextToValue (const juce::String& text);

// [any thread] The typed number rounded to a whole sample, ties to even.
int samplesTextToValue (const juce::String& text);

} // namespace Karvo::Pelorin
