/*
 * Runs generated tones through the pitch estimator and, where it finds a pitch, on through the
 * note reading, as analyse does for most tests. The tests cover accuracy across notes, sample
 * rates and noise, the range of lags searched, input that must give no pitch, and the handling of
 * work buffers and exit requests. A lag is a shift in samples, so a pitch corresponds to the lag
 * sampleRate / frequency.
 */
#include "tuner/NoteReading.h"
#include "tuner/PitchEstimator.h"

#include "ToneSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Karvo::Tuner::NoteReading;
using Karvo::Tuner::PitchEstimator;
using tunertest::frequencyOf;
using tunertest::ToneGenerator;
using tunertest::Waveform;

// At 48 kHz this is about 171 ms, or seven periods of the lowest pitch, 41.2 Hz. At 96 kHz it
// holds only half as many.
constexpr int windowLength = 8192;

// The reading keeps its default value when no pitch was found, so check hasPitch before using it.
struct Analysis
{
    PitchEstimator::Estimate estimate;
    NoteReading reading;
};

Analysis analyse (const std::vector<float>& window, double sampleRate)
{
    std::vector<float> centred (windowLength);
    std::vector<double> nsdf (windowLength);

    Analysis analysis;
    // Passes the window's real length, so the empty window reaches the estimator as length 0 while
    // the work buffers keep their full size.
    analysis.estimate = PitchEstimator::estimate (window.data(), static_cast<int> (window.size()), sampleRate, centred, nsdf);
    if (analysis.estimate.hasPitch)
        analysis.reading = NoteReading::forFrequency (analysis.estimate.frequencyHz, 440.0);
    return analysis;
}

// A tone is given as a note plus an offset, which are also the values the reading must return. E1
// is 41.2034 Hz, so 0.14 cents below it is about 41.2001 Hz, just inside the range.
struct ToneCase
{
    int midiNote;
    double centsOffset;
    // Right at the end of the lag range, where noise may push the peak past the last lag.
    bool cleanOnly = false;
};

// The open strings of a guitar and of a bass, both ends of the range and tones between notes.
constexpr ToneCase toneCases[] = {
    { 28, -0.14, true }, // 41.2 Hz, the lowest pitch the tuner reads
    { 28, 0.0 },         // E1, bass
    { 33, 0.0 },         // A1
    { 40, 0.0 },         // E2
    { 45, 0.0 },         // A2
    { 50, 0.0 },         // D3
    { 55, 0.0 },         // G3
    { 59, 0.0 },         // B3
    { 64, 0.0 },         // E4
    { 69, 17.0 },
    { 76, -23.0 },
    { 83, 41.0 },
    { 88, 0.0 },         // E6, 1318.5 Hz, the highest
    { 52, -48.0 },
};

// The same tone has a different lag at each rate: 110 Hz repeats after about 401, 436 and 873
// samples.
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

struct Variant
{
    Waveform waveform;
    double noiseLevel;
    double centsTolerance;
    const char* name;
};

// Within a cent, clean or with white noise about 40 dB below the tone.
constexpr Variant variants[] = {
    { Waveform::sine, 0.0, 1.0, "clean sine" },
    { Waveform::guitar, 0.0, 1.0, "clean guitar tone" },
    { Waveform::sine, 0.003, 1.0, "noisy sine" },
    { Waveform::guitar, 0.003, 1.0, "noisy guitar tone" },
};

TEST (PitchEstimator, readsTonesAcrossTheRangeAsTheirNoteOctaveAndCents)
{
    for (const auto& variant : variants)
    {
        for (const double sampleRate : sampleRates)
        {
            for (const auto& tone : toneCases)
            {
                // Noise could shift the peak of this tone beyond the longest lag, so it runs only
                // in the clean variants.
                if (tone.cleanOnly && variant.noiseLevel > 0.0)
                    continue;

                const double frequency = frequencyOf (tone.midiNote, tone.centsOffset);
                SCOPED_TRACE (testing::Message() << variant.name << ", " << frequency << " Hz at " << sampleRate << " Hz");

                ToneGenerator generator (sampleRate, frequency, variant.waveform, variant.noiseLevel);
                const auto analysis = analyse (generator.window (windowLength), sampleRate);

                // Stops the test here, since the reading below means nothing without a pitch.
                ASSERT_TRUE (analysis.estimate.hasPitch);
                EXPECT_EQ (analysis.reading.midiNote, tone.midiNote);
                // Integer division gives the octave: 28 / 12 - 1 is 1 and 88 / 12 - 1 is 6.
                EXPECT_EQ (analysis.reading.octave, tone.midiNote / 12 - 1);
                EXPECT_STREQ (analysis.reading.noteName, NoteReading::nameOf (tone.midiNote));
                EXPECT_NEAR (analysis.reading.cents, tone.centsOffset, variant.centsTolerance);
                EXPECT_GE (analysis.estimate.clarity, PitchEstimator::keyMaximumFloor);
            }
        }
    }
}

TEST (PitchEstimator, workedExampleOf110HzAt48kHzIsA2)
{
    ToneGenerator generator (48000.0, 110.0, Waveform::sine);
    const auto analysis = analyse (generator.window (windowLength), 48000.0);

    ASSERT_TRUE (analysis.estimate.hasPitch);
    // The period is 48000 / 110 = 436.36 samples, between two whole lags. Settling for lag 436
    // would give 110.09 Hz, about 1.4 cents sharp, and fail the limit of 0.1 cents below.
    EXPECT_NEAR (48000.0 / analysis.estimate.frequencyHz, 436.36, 0.05);
    EXPECT_EQ (analysis.reading.midiNote, 45);
    EXPECT_EQ (analysis.reading.octave, 2);
    EXPECT_STREQ (analysis.reading.noteName, "A");
    EXPECT_NEAR (analysis.reading.targetHz, 110.0, 1e-9);
    EXPECT_NEAR (analysis.reading.cents, 0.0, 0.1);
}

TEST (PitchEstimator, lagRangeFollowsThePitchRange)
{
    // At 48 kHz the highest pitch, 1318.5 Hz, has a period of 36.4 samples and the lowest, 41.2
    // Hz, one of 1165.05. The range from 36 to 1166 takes in both.
    const auto at48k = PitchEstimator::lagRangeFor (48000.0, windowLength);
    EXPECT_EQ (at48k.tauMin, 36);
    EXPECT_EQ (at48k.tauMax, 1166);

    // Very high rates run into the window; very low ones keep a minimal range.
    const auto at384k = PitchEstimator::lagRangeFor (384000.0, windowLength);
    // The lowest pitch would need a lag of about 9320 here, more than the window holds, so the
    // upper end stops two short of its length.
    EXPECT_EQ (at384k.tauMin, 291);
    EXPECT_EQ (at384k.tauMax, windowLength - 2);

    // Here the periods are only 0.08 and 2.4 samples long, too short to form a range by
    // themselves.
    const auto at100Hz = PitchEstimator::lagRangeFor (100.0, windowLength);
    EXPECT_EQ (at100Hz.tauMin, 2);
    EXPECT_EQ (at100Hz.tauMax, 4);
}

// When clarityIsZero is false the clarity is left unchecked; it is not required to differ from
// zero.
struct NoPitchCase
{
    const char* name;
    std::vector<float> window;
    double sampleRate;
    bool clarityIsZero;
};

// The scale applies to the finished samples, which peak at 0.5 before it: 0.00068 gives a peak of
// 0.00034.
std::vector<float> sineWindow (double frequency, double sampleRate, double scale = 1.0)
{
    ToneGenerator generator (sampleRate, frequency, Waveform::sine);
    auto window = generator.window (windowLength);
    for (auto& sample : window)
        sample = static_cast<float> (sample * scale);
    return window;
}

std::vector<float> noiseWindow()
{
    ToneGenerator generator (48000.0, 100.0, Waveform::sine, 0.3, 7);
    // Mutes the tone and leaves the noise, so the 100 Hz above has no effect. It must come before
    // the window is drawn.
    generator.setSilent (true);
    return generator.window (windowLength);
}

TEST (PitchEstimator, findsNoPitchInSilenceNoiseOrTonesOutsideTheRange)
{
    // At 48 kHz, 1500 Hz repeats every 32 samples, below the shortest lag of 36, but also every
    // 64, which is in range and would read as 750 Hz. At the other end, 30 Hz needs a lag of 1600,
    // beyond 1166.
    const NoPitchCase cases[] = {
        { "silence", std::vector<float> (windowLength, 0.0f), 48000.0, true },
        // A sine of peak 0.00034 has an RMS of 0.00024, just under the gate.
        { "tone under the silence gate", sineWindow (110.0, 48000.0, 0.00068), 48000.0, true },
        { "30 Hz", sineWindow (30.0, 48000.0), 48000.0, false },
        // Tones above the range must not read as the note an octave or two below.
        { "1500 Hz", sineWindow (1500.0, 48000.0), 48000.0, false },
        { "1500 Hz at 44.1 kHz", sineWindow (1500.0, 44100.0), 44100.0, false },
        { "1400 Hz", sineWindow (1400.0, 48000.0), 48000.0, false },
        { "2637 Hz", sineWindow (2637.0, 48000.0), 48000.0, false },
        { "3000 Hz at 96 kHz", sineWindow (3000.0, 96000.0), 96000.0, false },
        { "white noise", noiseWindow(), 48000.0, false },
        { "sample rate 0", sineWindow (110.0, 48000.0), 0.0, true },
        { "negative sample rate", sineWindow (110.0, 48000.0), -48000.0, true },
        { "empty window", {}, 48000.0, true },
        // So high that the lag range runs past the window: must stay inside the buffers.
        { "sample rate of 20 MHz", sineWindow (110.0, 48000.0), 20.0e6, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // The rate given here need not be the one the window was made with. The cases with a zero,
        // negative or 20 MHz rate reuse a 48 kHz sine; at 20 MHz even the shortest lag would
        // exceed 15000, in a window of 8192.
        const auto analysis = analyse (testCase.window, testCase.sampleRate);

        EXPECT_FALSE (analysis.estimate.hasPitch);
        // Without a pitch the frequency must be exactly 0, not the last candidate.
        EXPECT_EQ (analysis.estimate.frequencyHz, 0.0);
        if (testCase.clarityIsZero)
        {
            EXPECT_EQ (analysis.estimate.clarity, 0.0);
        }
    }
}

TEST (PitchEstimator, growsWorkBuffersThatAreTooShort)
{
    // One buffer is empty and the other holds 10 values. The estimator resizes the caller's own
    // vectors to the window length, so later calls can use them as they are.
    std::vector<float> centred;
    std::vector<double> nsdf (10);
    const auto window = sineWindow (110.0, 48000.0);

    const auto estimate = PitchEstimator::estimate (window.data(), windowLength, 48000.0, centred, nsdf);

    EXPECT_TRUE (estimate.hasPitch);
    EXPECT_EQ (centred.size(), static_cast<size_t> (windowLength));
    EXPECT_EQ (nsdf.size(), static_cast<size_t> (windowLength));
}

TEST (PitchEstimator, anOwnerAskedToExitAbandonsTheAnalysis)
{
    // Never started: only its exit request matters, which the estimate polls.
    struct Owner : juce::Thread
    {
        Owner() : juce::Thread ("owner") {}
        void run() override {}
    } owner;

    std::vector<float> centred (windowLength);
    std::vector<double> nsdf (windowLength);
    const auto window = sineWindow (110.0, 48000.0);

    // Passing an owner changes nothing until it is asked to exit. This first call shows that the
    // result below comes from the request alone.
    EXPECT_TRUE (PitchEstimator::estimate (window.data(), windowLength, 48000.0, centred, nsdf, &owner).hasPitch);

    // Only sets a flag, so it works on a thread that never ran.
    owner.signalThreadShouldExit();
    const auto estimate = PitchEstimator::estimate (window.data(), windowLength, 48000.0, centred, nsdf, &owner);
    // The flag tells an analysis that was cut short from one that ran to its end and found no
    // pitch; hasPitch is false in both cases.
    EXPECT_TRUE (estimate.abandoned);
    EXPECT_FALSE (estimate.hasPitch);
}

} // namespace
