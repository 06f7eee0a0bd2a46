#pragma once

// The smallest audio processor that can own the rig's parameter tree "Parameters", for
// tests and benchmarks that run rigs without the plug-in around them.

#include "rig/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hosting
{

// The smallest audio processor that can own a parameter tree.
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost()
        : parameters (*this, nullptr, "Parameters", makeLayout())
    {
    }

    const juce::String getName() const override { return "RigTestHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Sets a parameter to a plain (not normalised) value, notifying as the host would.
    void set (const juce::String& id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const juce::String& id) const { return parameters.getRawParameterValue (id)->load(); }

    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        auto list = Karvo::Pelorin::createParameterLayout();
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }
};

} // namespace hosting
