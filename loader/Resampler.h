#pragma once

// Runs a derived object at its own inner sample rate inside host blocks.
//
// Each host block is converted to the inner rate (LowerLatencySoxrResampler, one per
// channel), handed to the derived class's `process`, converted back and passed through
// an output FIFO. The converters deliver their output in uneven runs and behind the
// input; the FIFO starts with a prefill of silence large enough (ConversionTiming) that
// every host block, of any size up to the prepared maximum and in any order, comes back
// complete. The whole delay (prefill plus the converters' own impulse onset) is constant
// from one prepare to the next and is what getLatencySamples reports.
//
// When the host and inner rates are equal the host block is processed directly, without
// conversion or delay.

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace Karvo
{

class LowerLatencySoxrResampler;

class Resampler
{
public:
    // [message thread] Unprepared, for an inner rate.
    explicit Resampler (double innerSampleRate);
    virtual ~Resampler();

    Resampler (const Resampler&) = delete;
    Resampler& operator= (const Resampler&) = delete;

    // [audio thread] The derived object's work at the inner rate, on numSamples samples
    // of each of the buffer's channels (at most getMaxInnerBlockSize()). Empty here.
    virtual void process (juce::AudioBuffer<double>& buffer, int numSamples) noexcept;

    // [message thread] Sets a new inner rate and drops back to unprepared.
    void initialise (double newInnerSampleRate);

    // [message thread] Builds the converters and buffers for a host rate and largest host
    // block; restarts the delay (FIFO zeroed and prefilled). Never while processHostBlock
    // can run on this object.
    void prepare (int maxBlockSize, double hostSampleRate);

    // [audio thread] Replaces the block (2 channels, at most the prepared block size) with
    // the processed signal at the host rate. Allocates nothing; runs with denormals
    // flushed to zero. Only after prepare.
    void processHostBlock (juce::AudioBuffer<double>& hostBlock) noexcept;

    // Delay of the conversion in host samples; 0 without conversion.
    int getLatencySamples() const noexcept { return latencySamples; }
    double getHostSampleRate() const noexcept { return hostSampleRate; }
    double getInnerSampleRate() const noexcept { return innerSampleRate; }
    // The largest block `process` is given; the prepared block size without conversion.
    int getMaxInnerBlockSize() const noexcept { return maxInnerBlockSize; }
    // True when the host and inner rates differ by 1e-6 Hz or more.
    bool isResampling() const noexcept;

    // The FIFO's prefill (part of the latency), and the silence every converter took at
    // prepare: what an offline run of the same converters must do to match this one.
    int getFifoPrefillSamples() const noexcept { return fifoPrefill; }
    int getLeadInSamples() const noexcept { return leadInSamples; }

private:
    using Converters = std::vector<std::unique_ptr<LowerLatencySoxrResampler>>;

    void releaseConverters();
    void processConverted (juce::AudioBuffer<double>& hostBlock, int numSamples, int channels) noexcept;
    void pushToFifo (int channel, const double* samples, int count) noexcept;
    void popFromFifo (int channel, double* destination, int count) noexcept;

    double innerSampleRate;
    double hostSampleRate = 0.0;
    int maxBlockSize = 0;
    int maxInnerBlockSize = 0;
    int maxDownOutput = 0;
    int numChannels = 0;
    int latencySamples = 0;
    int fifoPrefill = 0;
    int leadInSamples = 0;
    int fifoSize = 0;

    Converters upConverters;
    Converters downConverters;

    juce::AudioBuffer<double> inputCopy;
    std::vector<double*> upOutput;
    std::vector<int> upCount;
    juce::AudioBuffer<double> innerBuffer;
    juce::AudioBuffer<double> innerCopy;
    std::vector<double*> downOutput;
    juce::AudioBuffer<double> fifo;
    std::vector<int> fifoReadIndex;
    std::vector<int> fifoWriteIndex;
    std::vector<int> fifoCount;
};

} // namespace Karvo
