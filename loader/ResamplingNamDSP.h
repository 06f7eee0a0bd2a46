#pragma once

// What a model slot plays: one loaded network inside the sample-rate converter that
// carries host blocks to the model's rate and back, followed by a loudness-normalising
// gain and a 0.25 Hz DC blocker. Built by loadResamplingNamDSP, installed by the
// real-time hand-over, prepared for the host by the model slot engine.

#include "Resampler.h"
#include "ResamplingNamDSPBase.h"

#include <cstdint>

namespace Karvo::NeuralAmpLoader
{

class ResamplingNamDSP : public ResamplingNamDSPBase, public Karvo::Resampler
{
public:
    // [message thread] No model, 48 kHz inner rate, gain 1, DC blocker off, unprepared.
    ResamplingNamDSP();
    ~ResamplingNamDSP() override;

    // [audio thread] Runs the model in place on channel 0, then gain (non-finite samples
    // become 0 on every channel) and, once prepared, the DC blocker on channel 0.
    // Without a model the buffer is left untouched.
    void process (juce::AudioBuffer<double>& buffer, int numSamples) noexcept override;

    // [message thread] Prepares the converter, restarts the DC blocker and resets the model
    // at the host rate for the largest inner block, always warming it up. Never while
    // process can run on this object.
    void prepareForHost (double hostSampleRate, int maxBlockSize);

    // The slot's preparation count (UpdatableAudioObject::currentPreparation) when the
    // loader read the host settings it prepared this object for: an installer that finds
    // the slot prepared again since prepares it once more, for the settings prepared last.
    std::uint64_t hostPreparation = 0;

private:
    void applyGainAndFlush (juce::AudioBuffer<double>& buffer, int numSamples) noexcept;
    void applyDCBlocker (juce::AudioBuffer<double>& buffer, int numSamples) noexcept;
};

} // namespace Karvo::NeuralAmpLoader
