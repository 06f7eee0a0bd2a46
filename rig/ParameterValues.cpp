/*
 * Keeps NaN, infinities and non-numeric text out of parameter trees in both directions. Incoming
 * trees are either stripped of bad entries or have them filled from the live parameters; outgoing
 * trees are copied and rewritten from the parameters themselves. Both filling and saving go
 * through currentValueOf, which falls back to the default.
 */
#include "ParameterValues.h"

#include <cmath>

namespace Karvo::Pelorin::ParameterValues
{
namespace
{
// These are the names JUCE's parameter tree state uses in its own saved tree, so they must match
// it exactly.
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// JUCE's own reading of a number (independent of the C locale), which must take the
// whole text.
bool textIsFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Without this check empty text would pass, since it reads as 0 with nothing left over.
    if (trimmed.isEmpty())
        return false;

    auto position = trimmed.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (position);
    // The reader stops at the first character it can't use: "12 dB" leaves " dB" and is refused,
    // while "nan" is consumed whole and fails the finite test.
    return position.isEmpty() && std::isfinite (number);
}
} // namespace

bool isFiniteNumber (const juce::var& value)
{
    if (value.isString())
        return textIsFiniteNumber (value.toString());

    if (value.isDouble())
        return std::isfinite (static_cast<double> (value));

    return value.isInt() || value.isInt64() || value.isBool();
}

void removeValuesThatAreNotNumbers (juce::ValueTree& parameterTree)
{
    // Runs backwards so that a removal does not shift the children still to be visited.
    for (int i = parameterTree.getNumChildren(); --i >= 0;)
    {
        const auto child = parameterTree.getChild (i);

        if (child.hasType (paramType) && child.hasProperty (valueProperty) && ! isFiniteNumber (child.getProperty (valueProperty)))
            parameterTree.removeChild (i, nullptr);
    }
}

void replaceValuesThatAreNotNumbers (juce::ValueTree& parameterTree, const juce::AudioProcessor& processor)
{
    // A ValueTree is a handle to shared data, so writing through this copy changes the caller's
    // tree.
    for (auto child : parameterTree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty) || isFiniteNumber (child.getProperty (valueProperty)))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        for (const auto* parameter : processor.getParameters())
            if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
                if (id.isNotEmpty() && ranged->getParameterID() == id)
                    child.setProperty (valueProperty, static_cast<double> (currentValueOf (*ranged)), nullptr);
    }
}

float currentValueOf (const juce::RangedAudioParameter& parameter)
{
    // The parameter stores 0 to 1: 0.75 on a -24 to 24 dB range gives 12.
    const auto value = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (value) ? value : parameter.convertFrom0to1 (parameter.getDefaultValue());
}

juce::ValueTree copyForSaving (juce::AudioProcessorValueTreeState& parameters)
{
    auto copy = parameters.copyState();

    for (auto child : copy)
        if (child.hasType (paramType))
            if (const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
                child.setProperty (valueProperty, static_cast<double> (currentValueOf (*parameter)), nullptr);

    return copy;
}

} // namespace Karvo::Pelorin::ParameterValues
