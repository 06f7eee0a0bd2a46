#pragma once

// A two-channel delay line whose capacity may grow while the audio thread runs it.
//
// Growing a juce::dsp::DelayLine reallocates its storage, which the audio thread must
// never do and must never see half done. So a larger line is built and prepared on the
// thread that asks for it and posted; the audio thread adopts it at the start of its next
// block with a pointer swap (lineForBlock), and the line it gives up waits in the hand-off
// until the next growth or prepare destroys it, off the audio thread. A block therefore
// always runs on one line from its first sample to its last. Like a resize in place, the
// adopted line starts empty: the delayed signal restarts from silence at that block.

#include "AudioThreadHandOff.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace Karvo::NeuralAmpLoader
{

class GrowingDelayLine
{
public:
    using Line = juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear>;

    static constexpr int numChannels = 2;

    // [message thread] An unprepared line holding up to initialMaximumDelay samples.
    explicit GrowingDelayLine (int initialMaximumDelay);

    // Prepares for the host, adopting a line grown meanwhile, raises the capacity to at
    // least minimumCapacity and clears the line. [message thread] (audio stopped)
    void prepare (double sampleRate, int blockSize, int minimumCapacity);

    // Clears the line in use. [message thread] (audio stopped)
    void reset();

    // Builds and posts a line of that capacity when the capacity in use or on its way is
    // smaller; allocates. [not the audio thread]
    void growTo (int capacity);

    // The capacity in use or on its way to the audio thread. [any thread]
    int getCapacity() const noexcept { return capacity.load(); }

    // The line to run this block, after adopting a grown one; null before the first
    // prepare. Never allocates or frees. [audio thread]
    Line* lineForBlock() noexcept;

    // The maximum delay of the line in use. [audio thread] (or any thread while audio is stopped)
    int getMaximumDelaySamples() const noexcept { return active->getMaximumDelayInSamples(); }

private:
    struct GrownLine
    {
        std::unique_ptr<Line> line;
    };

    std::unique_ptr<Line> makeLine (int maximumDelay) const;

    // Serialises growth and prepare; never held by the audio thread.
    juce::CriticalSection growthLock;
    juce::dsp::ProcessSpec spec { 0.0, 0, static_cast<juce::uint32> (numChannels) };
    std::unique_ptr<Line> active;
    bool activePrepared = false;
    Karvo::Pelorin::AudioThreadHandOff<GrownLine> grownLine;
    std::atomic<int> capacity;

    JUCE_DECLARE_NON_COPYABLE (GrowingDelayLine)
};

} // namespace Karvo::NeuralAmpLoader
