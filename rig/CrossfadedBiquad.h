#pragma once

// One second-order band of the post-EQ. A gain change does not switch coefficients under
// a running signal (that clicks): the old filter keeps running on its own state beside the
// new one and the output cross-fades from old to new over 20 ms. The new filter starts
// from the old filter's state, so the two agree closely at the start of the fade.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace Karvo::Pelorin
{

class CrossfadedBiquad
{
public:
    enum class Shape
    {
        lowShelf,
        peak,
        highShelf
    };

    // b0, b1, b2, a1, a2, already divided by a0.
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // A fixed design: shape, centre or corner frequency in Hz and the stored q.
    CrossfadedBiquad (Shape shape, double frequencyHz, double q) noexcept;

    // Rate (44100 when not above 0), a 20 ms fade length, coefficients for the stored
    // gain, cleared states and no fade. [not the audio thread] (audio stopped)
    void prepare (double sampleRate) noexcept;

    // Stores a new band gain; when prepared and the gain moved by 1e-6 dB or more, starts
    // a cross-fade to the new filter. [audio thread]
    void setGainDb (double newGainDb) noexcept;

    // Zeroes both filters' states and ends a cross-fade. [audio thread] (or any thread while audio is stopped)
    void resetState() noexcept;

    // Filters the first `numChannels` (at most 2) channels in place. [audio thread]
    void process (juce::AudioBuffer<double>& buffer, int numChannels) noexcept;

    // The coefficients for a gain at a rate, as prepare and setGainDb compute them. [any thread]
    static Coefficients design (Shape shape, double frequencyHz, double q, double sampleRate, double gainDb) noexcept;

    double getGainDb() const noexcept { return gainDb; }
    int getFadeLength() const noexcept { return fadeLength; }
    int getFadeRemaining() const noexcept { return fadeRemaining; }
    bool isPrepared() const noexcept { return prepared; }
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

private:
    // Transposed direct form II: s1, s2 per channel.
    using State = std::array<std::array<double, 2>, 2>;

    static double runSection (const Coefficients& c, std::array<double, 2>& s, double x) noexcept;
    static bool isIdentity (const Coefficients& c) noexcept;

    State state {};
    State previousState {};
    Coefficients coefficients;
    Coefficients previousCoefficients;
    const Shape shape;
    const double frequency;
    const double q;
    double sampleRate = 44100.0;
    double gainDb = 0.0;
    int fadeRemaining = 0;
    int fadeLength = 1;
    bool prepared = false;
};

} // namespace Karvo::Pelorin
