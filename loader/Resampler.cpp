/*
 * Plays a derived class's process at an inner rate: each channel passes through its own converter,
 * process sees the inner block once with the channels together, and each channel is converted back
 * into a ring buffer that hands out exactly the host block's length. prepare does the allocating
 * and sets the delay, and the audio path then works in those buffers, so prepare has to come
 * first. Whether upConverters is empty decides the route: without converters, process works
 * straight on the host block.
 */
#include "Resampler.h"

#include "ConversionTiming.h"
#include "LowerLatencySoxrResampler.h"
#include "SampleRates.h"

#include <algorithm>

namespace Karvo
{
namespace
{
// Repeating prepare with the same sizes keeps the allocation. Old samples may remain, so a block
// must be written before it is read.
void resizeIfNeeded (juce::AudioBuffer<double>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}
} // namespace

Resampler::Resampler (double innerRate) : innerSampleRate (innerRate) {}

// Defined here because destroying the unique_ptrs needs the complete converter type, which the
// header only declares.
Resampler::~Resampler() = default;

void Resampler::process (juce::AudioBuffer<double>&, int) noexcept {}

bool Resampler::isResampling() const noexcept
{
    return ! NeuralAmpLoader::sampleRatesEqual (hostSampleRate, innerSampleRate);
}

// Emptying upConverters also switches processHostBlock to its direct route.
void Resampler::releaseConverters()
{
    upConverters.clear();
    downConverters.clear();
    upOutput.clear();
    upCount.clear();
    downOutput.clear();
    fifoReadIndex.clear();
    fifoWriteIndex.clear();
    fifoCount.clear();
}

void Resampler::initialise (double newInnerSampleRate)
{
    releaseConverters();
    innerSampleRate = newInnerSampleRate;
    hostSampleRate = 0.0;
    maxBlockSize = 0;
    maxInnerBlockSize = 0;
    maxDownOutput = 0;
    numChannels = 0;
    latencySamples = 0;
    fifoPrefill = 0;
    leadInSamples = 0;
    fifoSize = 0;
}

void Resampler::prepare (int newMaxBlockSize, double newHostSampleRate)
{
    numChannels = 2;
    maxBlockSize = newMaxBlockSize;
    hostSampleRate = newHostSampleRate;
    releaseConverters();

    // A size of 0 or less still gets one-sample buffers.
    const int blockSize = std::max (1, maxBlockSize);
    latencySamples = 0;
    fifoPrefill = 0;
    leadInSamples = 0;
    // These values hold for the direct route; the measured ones replace them below when
    // converting.
    maxInnerBlockSize = blockSize;
    maxDownOutput = blockSize;

    // Rates that are equal, or not rates at all, play the host block directly.
    if (! isResampling() || ! (hostSampleRate > 0.0) || ! (innerSampleRate > 0.0))
        return;

    const ConversionTiming timing = ConversionTiming::measure (hostSampleRate, innerSampleRate, blockSize);
    maxInnerBlockSize = timing.maxInnerBlockSize;
    maxDownOutput = timing.maxDownOutput;
    leadInSamples = timing.leadInSamples;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto up = std::make_unique<LowerLatencySoxrResampler> (hostSampleRate, innerSampleRate, maxInnerBlockSize);
        auto down = std::make_unique<LowerLatencySoxrResampler> (innerSampleRate, hostSampleRate, maxDownOutput);
        // The same silence the probes took, so these converters behave exactly as measured.
        up->pushSilence (leadInSamples);
        down->pushSilence (leadInSamples);
        upConverters.push_back (std::move (up));
        downConverters.push_back (std::move (down));
        // Every per-channel vector grows once per pass, so one channel index fits them all.
        upOutput.push_back (nullptr);
        upCount.push_back (0);
        downOutput.push_back (nullptr);
        fifoReadIndex.push_back (0);
        fifoWriteIndex.push_back (0);
        fifoCount.push_back (0);
    }

    resizeIfNeeded (inputCopy, numChannels, blockSize);
    resizeIfNeeded (innerBuffer, numChannels, maxInnerBlockSize);
    resizeIfNeeded (innerCopy, numChannels, maxInnerBlockSize);

    latencySamples = timing.latencySamples;
    fifoPrefill = timing.fifoPrefill;
    // Room for the prefill and two rounds of a host block plus the largest converted run: prefill
    // 100, block 64 and run 70 give 100 + 2 * 134 = 368.
    fifoSize = std::max (1, fifoPrefill + 2 * (blockSize + maxDownOutput));
    fifo.setSize (numChannels, fifoSize);
    fifo.clear();
    for (int channel = 0; channel < numChannels; ++channel)
    {
        fifoReadIndex[static_cast<size_t> (channel)] = 0;
        // Writing starts one prefill ahead of reading, so the first samples popped are the cleared
        // silence. That distance is the FIFO's share of the latency.
        fifoWriteIndex[static_cast<size_t> (channel)] = fifoPrefill % fifoSize;
        fifoCount[static_cast<size_t> (channel)] = fifoPrefill;
    }
}

void Resampler::processHostBlock (juce::AudioBuffer<double>& hostBlock) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = hostBlock.getNumSamples();

    if (upConverters.empty())
    {
        process (hostBlock, n);
        return;
    }

    jassert (n <= maxBlockSize && hostBlock.getNumChannels() >= numChannels);
    // jassert is gone in release builds, so an oversized block is cut to what the buffers hold:
    // prepared for 64 and given 100, it converts 64 and the last 36 are silenced.
    const int numSamples = std::min (n, std::max (1, maxBlockSize));
    const int channels = std::min (numChannels, hostBlock.getNumChannels());
    processConverted (hostBlock, numSamples, channels);
    if (numSamples < n)
        hostBlock.clear (numSamples, n - numSamples);
}

void Resampler::processConverted (juce::AudioBuffer<double>& hostBlock, int numSamples, int channels) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
        inputCopy.copyFrom (channel, 0, hostBlock, channel, 0, numSamples);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto c = static_cast<size_t> (channel);
        upCount[c] = upConverters[c]->process (inputCopy.getReadPointer (channel), numSamples, upOutput[c]);
        innerBuffer.copyFrom (channel, 0, upOutput[c], upCount[c]);
    }

    // Channel 0's count serves both channels, as their converters are built alike, take the same
    // lead-in and get equal input lengths.
    process (innerBuffer, upCount[0]);

    for (int channel = 0; channel < channels; ++channel)
        innerCopy.copyFrom (channel, 0, innerBuffer, channel, 0, upCount[static_cast<size_t> (channel)]);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto c = static_cast<size_t> (channel);
        const int produced = downConverters[c]->process (innerCopy.getReadPointer (channel), upCount[c], downOutput[c]);
        // Pushed before popping, so this block can already use what it just produced.
        pushToFifo (channel, downOutput[c], produced);
        popFromFifo (channel, hostBlock.getWritePointer (channel), numSamples);
    }
}

void Resampler::pushToFifo (int channel, const double* samples, int count) noexcept
{
    const auto c = static_cast<size_t> (channel);
    double* ring = fifo.getWritePointer (channel);
    int& write = fifoWriteIndex[c];
    // The count is kept apart from the indices because equal indices can mean either an empty or a
    // full ring.
    int& held = fifoCount[c];
    // What does not fit is dropped; the prefill rule keeps that from happening.
    for (int i = 0; i < count && held < fifoSize; ++i)
    {
        ring[write] = samples[i];
        write = write + 1 == fifoSize ? 0 : write + 1;
        ++held;
    }
}

void Resampler::popFromFifo (int channel, double* destination, int count) noexcept
{
    const auto c = static_cast<size_t> (channel);
    const double* ring = fifo.getReadPointer (channel);
    int& read = fifoReadIndex[c];
    int& held = fifoCount[c];
    for (int i = 0; i < count; ++i)
    {
        if (held > 0)
        {
            destination[i] = ring[read];
            read = read + 1 == fifoSize ? 0 : read + 1;
            --held;
        }
        else
        {
            // On an underrun the read index and count stay put, so later samples still come out in
            // order, only delayed by the zeros.
            destination[i] = 0.0;
        }
    }
}

} // namespace Karvo
