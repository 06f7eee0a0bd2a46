#pragma once

// A block through a juce::dsp::DelayLine<double, Linear> at a whole delay that does not
// change within the block, as block copies through the line's own buffer instead of a
// pushSample and popSample per sample.
//
// The line writes each pushed sample at its write position and then steps that position
// back by one (wrapping at the line's size T); popSample reads at read position + delay
// and steps back alike, and linear interpolation with a fraction of 0 returns the stored
// sample itself. When every push is paired with a pop the two positions stay equal, so a
// block of n samples at whole delay D is: store the n inputs backwards from the write
// position, then read n outputs backwards from write position + D. Reading after storing
// gives what the sample loop gives as long as no read meets a slot this block overwrites
// before the loop would have read it, that is while D + n <= T. The positions then step
// back by n and the line's delay is set to D, as the loop leaves them.
//
// The outputs equal the sample loop's for every finite input (the loop's value + 0 x
// (neighbour - value) only differs in the sign of a zero, and in a non-finite neighbour
// leaking one sample early). Anything else (a delay with a fraction, positions out of
// step, a block too long for the line) is left to the caller's sample loop.

#include <juce_dsp/juce_dsp.h>

namespace Karvo
{

class DelayLineBlock
{
public:
    using Line = juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear>;

    // Runs numSamples samples of one channel in place through the line at delaySamples, as
    // pushSample then popSample (channel, delaySamples) per sample would. False, touching
    // nothing, when delaySamples is not a whole number within the line, the block does not
    // fit (delay + numSamples above the line's size) or the channel's positions are out of
    // step; the caller then runs its sample loop. [audio thread]
    static bool process (Line& line, int channel, double* samples, int numSamples, double delaySamples) noexcept;
};

} // namespace Karvo
