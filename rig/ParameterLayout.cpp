/*
 * Builds the host's parameter list from a few small makers, each fixing the range, default and
 * text conversion for one kind of value: decibels, percent, switch or sample offset.
 * createParameterLayout calls them in the order the host will see, and the caller takes ownership
 * of the objects. The text functions only format and parse; limiting and rounding a typed value is
 * left to the range given here.
 */
#include "ParameterLayout.h"

#include "ParameterIds.h"
#include "ParameterText.h"
#include "PluginIdentity.h"

namespace Karvo::Pelorin
{
namespace
{

// Every parameter carries version hint 1: the identifiers are the parameters' identity
// for hosts and must stay as they were first published.
juce::ParameterID idOf (const juce::String& identifier)
{
    return { identifier, 1 };
}

using FloatToText = juce::String (*) (float, int);
using TextToFloat = float (*) (const juce::String&);

// Values snap to steps of 0.01 while the text shows one decimal, so 3.26 reads as "3.3 dB". A
// typed "-3.257" becomes -3.26, and a typed "+30 dB" on a decibel parameter is limited to 24.
std::unique_ptr<juce::RangedAudioParameter> makeFloat (const juce::String& identifier, const juce::String& name,
                                                       float minimum, float maximum, float defaultValue,
                                                       FloatToText toText, TextToFloat fromText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        idOf (identifier), name, juce::NormalisableRange<float> (minimum, maximum, 0.01f), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText).withValueFromStringFunction (fromText));
}

std::unique_ptr<juce::RangedAudioParameter> makeDecibels (const juce::String& identifier, const juce::String& name)
{
    return makeFloat (identifier, name, -24.0f, 24.0f, 0.0f, decibelValueToText, numberTextToValue);
}

// The top is always 100; the minimum decides the kind of knob: 0 for a mix, -100 for a two-sided
// band whose centre 0 is neutral.
std::unique_ptr<juce::RangedAudioParameter> makePercent (const juce::String& identifier, const juce::String& name,
                                                         float minimum, float defaultValue)
{
    return makeFloat (identifier, name, minimum, 100.0f, defaultValue, percentValueToText, numberTextToValue);
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const juce::String& identifier, const juce::String& name)
{
    return std::make_unique<juce::AudioParameterBool> (idOf (identifier), name, false);
}

std::unique_ptr<juce::RangedAudioParameter> makeOffset (const juce::String& identifier, const juce::String& name)
{
    return std::make_unique<juce::AudioParameterInt> (
        idOf (identifier), name, 0, 50000, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (samplesValueToText).withValueFromStringFunction (samplesTextToValue));
}

} // namespace

std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameterLayout()
{
    namespace id = ParameterIds;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.reserve (19);
    // The range ends must match gateTextToValue and gateValueToText, which tie "Off" to -64 and
    // "Closed" to 0. The default is the bottom, so a new instance starts with the gate reading
    // "Off".
    parameters.push_back (makeFloat (id::gate, "Gate", -64.0f, 0.0f, -64.0f, gateValueToText, gateTextToValue));
    parameters.push_back (makeDecibels (id::in, "Input Gain"));
    parameters.push_back (makePercent (id::mix, "Mix", 0.0f, 100.0f));
    parameters.push_back (makeDecibels (id::namGain, "Amp Out"));
    parameters.push_back (makeDecibels (id::pedalGain, "Pedal Out"));
    parameters.push_back (makePercent (id::pedalMix, "Pedal Mix", 0.0f, 100.0f));
    parameters.push_back (makeDecibels (id::out, "Output Gain"));
    parameters.push_back (makeSwitch (id::pedalBypass, "Pedal Bypass"));
    // Only the displayed name follows the product name; the identifier stays fixed, so saved
    // values are still found if the product name differs.
    parameters.push_back (makeSwitch (id::namBypass, PluginIdentity::get().productName + " Bypass"));
    parameters.push_back (makeSwitch (id::lite, "Full"));
    parameters.push_back (makeSwitch (id::irBypass, "IR Bypass"));
    parameters.push_back (makeOffset (id::pedalPdcOffset, "Pedal Loader PDC Offset"));
    parameters.push_back (makeOffset (id::ampPdcOffset, "Amp & Cab Loader PDC Offset"));
    parameters.push_back (makeOffset (id::cabPdcOffset, "Cab Loader PDC Offset"));
    parameters.push_back (makeDecibels (id::irGain, "Cab Out"));
    parameters.push_back (makePercent (id::postEqLow, "Post EQ Low", -100.0f, 0.0f));
    parameters.push_back (makePercent (id::postEqMid, "Post EQ Mid", -100.0f, 0.0f));
    parameters.push_back (makePercent (id::postEqHigh, "Post EQ High", -100.0f, 0.0f));
    parameters.push_back (makeSwitch (id::power, "Power"));
    return parameters;
}

} // namespace Karvo::Pelorin
