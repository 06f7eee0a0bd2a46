/*
 * One worker thread owns the buffer and shares only atomics with the test's thread, which polls
 * them while pumping messages. The stop flag is read between blocks, so the instance must outlive
 * this object.
 */
#include "BackgroundAudio.h"

#include <cmath>

namespace hosttest
{

BackgroundAudio::BackgroundAudio (Instance& instanceToRun, int size, double level)
    : instance (instanceToRun), blockSize (size), amplitude (level)
{
    if (instance.getProcessingPrecision() == Precision::doublePrecision)
        thread = std::thread ([this] { run<double>(); });
    else
        thread = std::thread ([this] { run<float>(); });
}

BackgroundAudio::~BackgroundAudio()
{
    stopRequested.store (true);
    thread.join();
}

void BackgroundAudio::waitForBlocks (std::uint64_t count)
{
    // The target counts from the call: with 7 blocks done, a count of 5 waits for 12, and a block
    // already under way counts.
    const auto target = blocks.load() + count;
    pumpUntil ([&] { return blocks.load() >= target; }, 10000);
}

template <typename Sample>
void BackgroundAudio::run()
{
    // Processing is in place, so the buffer fits the wider side: 1 input and 2 outputs need 2
    // channels.
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);

    while (! stopRequested.load())
    {
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, (Sample) (amplitude * (2.0 * random.nextDouble() - 1.0)));

        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite ((double) buffer.getSample (channel, i)))
                    nonFinite.fetch_add (1);

        // Counted after the scan, so a block that waitForBlocks sees already has its bad samples
        // in nonFinite.
        blocks.fetch_add (1);

        // About real time for small blocks, so the other threads get their share.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

} // namespace hosttest
