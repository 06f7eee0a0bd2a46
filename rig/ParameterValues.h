#pragma once

// The values of parameter trees read from projects and presets, and written into them.
//
// A "PARAM" entry ("id", "value") holds a parameter's value in its own range. One whose
// value is not a finite number ("nan", "inf", "", a word, a double that is NaN) counts as
// absent wherever it is read: a restore gives the parameter's default, a preset its
// current value. A parameter itself may hold NaN or an infinity (a host may set one); it
// is read as its default, and a saved tree writes that number.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Karvo::Pelorin::ParameterValues
{

// Whether a "value" is a finite number: a number, or a text that reads as one as a whole
// (surrounding white space aside). [any thread]
bool isFiniteNumber (const juce::var& value);

// Removes the "PARAM" children of the tree whose "value" is there but not a finite number,
// so that whoever reads the tree next treats them as absent. [any thread]
void removeValuesThatAreNotNumbers (juce::ValueTree& parameterTree);

// Gives each "PARAM" child of the tree whose "value" is there but not a finite number the
// current value of the processor's parameter of that id, as if the entry were absent from a
// preset; entries of no parameter stay as they are. [message thread]
void replaceValuesThatAreNotNumbers (juce::ValueTree& parameterTree, const juce::AudioProcessor& processor);

// The value the parameter holds in its own range, or its default when that is not finite. [any thread]
float currentValueOf (const juce::RangedAudioParameter& parameter);

// A copy of the tree's state in which every "PARAM" value is the number its parameter
// holds (currentValueOf), never text that is not a number. [not the audio thread]
juce::ValueTree copyForSaving (juce::AudioProcessorValueTreeState& parameters);

} // namespace Karvo::Pelorin::ParameterValues
