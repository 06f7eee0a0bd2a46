/*
 * Runs three filter bands and two level trims in series, turning each knob position into decibels.
 * Gains are set by update and take effect in process, which expects prepare to have run for the
 * current sample rate.
 */
#include "PostEq.h"

namespace Karvo::Pelorin
{

PostEq::PostEq() noexcept
    : lowShelf (CrossfadedBiquad::Shape::lowShelf, 128.0, 0.578),
      midPeak (CrossfadedBiquad::Shape::peak, 650.0, 0.279),
      highShelf (CrossfadedBiquad::Shape::highShelf, 3000.0, 0.69)
{
}

void PostEq::prepare (double sampleRate) noexcept
{
    lowShelf.prepare (sampleRate);
    midPeak.prepare (sampleRate);
    highShelf.prepare (sampleRate);
    midTrim.prepare (sampleRate);
    highTrim.prepare (sampleRate);
}

void PostEq::update (float low, float mid, float high) noexcept
{
    const double lowAmount = juce::jlimit (-100.0f, 100.0f, low);
    const double midAmount = juce::jlimit (-100.0f, 100.0f, mid);
    const double highAmount = juce::jlimit (-100.0f, 100.0f, high);

    // The factors set each band's reach: a low knob at 100 gives 8 dB, a mid knob at 100 gives 6
    // dB.
    lowShelf.setGainDb (juce::jlimit (-24.0, 24.0, 0.08 * lowAmount));
    midPeak.setGainDb (juce::jlimit (-24.0, 24.0, 0.06 * midAmount));
    highShelf.setGainDb (juce::jlimit (-24.0, 24.0, 0.08 * highAmount));

    // The trims work against their bands: mid at 50 boosts the peak by 3 dB and lowers the level
    // by 1 dB, while mid at -100 cuts 6 dB and raises it by 2 dB.
    midTrim.setGainDb (juce::jlimit (-70.0, 24.0, -0.02 * midAmount));
    highTrim.setGainDb (juce::jlimit (-70.0, 24.0, -0.01 * highAmount));
}

void PostEq::resetState() noexcept
{
    lowShelf.resetState();
    midPeak.resetState();
    highShelf.resetState();
    midTrim.jumpToGain();
    highTrim.jumpToGain();
}

void PostEq::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels <= 0 || buffer.getNumSamples() <= 0)
        return;

    lowShelf.process (buffer, channels);
    midPeak.process (buffer, channels);
    midTrim.process (buffer);
    highShelf.process (buffer, channels);
    highTrim.process (buffer);
}

} // namespace Karvo::Pelorin
