#pragma once

// The slim vertical peak meter of the rig editor (one for the input, one for the output).
// While showing it asks its snapshot callback for the peaks every 16 ms on the message
// thread (the callback exchanges the audio thread's published peaks with 0, so every peak
// is reported once), lets the displayed level rise at once and fall at 34 dB/s, holds a
// clip mark for 2 s after a peak at or above 0 dBFS, and draws one or two bars in a
// rounded track beside a scale from -48 to +12 dB. Hidden, it does no work; a tick that
// leaves the drawing as it was (a silent meter resting on the floor) repaints nothing.
//
// Whether a meter shows includes whether its window is minimised, which JUCE asks the X
// server about on every call (a round trip) and never announces: so a meter resting on its
// floor reads its peaks first, and a silent reading, which changes nothing whether or not
// the meter shows, ends the tick without that question.

#include "ui/LevelMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace Karvo::Pelorin
{

class LevelMeterComponent : public juce::Component,
                            private juce::Timer
{
public:
    enum class ScaleSide
    {
        left = 0,
        right = 1
    };

    static constexpr int tickIntervalMs = 16;
    static constexpr double floorDb = -48.0;
    static constexpr double fallDbPerSecond = 34.0;
    static constexpr double clipHoldTimeSeconds = 2.0;

    // [message thread] Transparent to the mouse; polls only once it is showing.
    LevelMeterComponent();
    ~LevelMeterComponent() override;

    // [message thread] The input meter takes the left side, the output meter the right.
    void setScaleSide (ScaleSide side);

    // [message thread] One tick: reads a snapshot, advances the levels by `dtSeconds`
    // and repaints when that changes what is drawn (what the timer does with the
    // measured step).
    void advance (double dtSeconds);

    // [message thread] The step the next tick would take at `nowMs` (0..0.05 s, 1/60 s on
    // the first tick), recording `nowMs` as the previous tick.
    double takeStep (double nowMs);

    double getDisplayedLevelDb (int channel) const noexcept { return displayedLevelDb[(size_t) channel]; }
    double getClipHoldSeconds (int channel) const noexcept { return clipHoldSeconds[(size_t) channel]; }
    int getDisplayedChannels() const noexcept { return displayedChannels; }
    bool isPolling() const { return isTimerRunning(); }

    // The reading callback; assigned by the owner after construction.
    std::function<LevelMeterSource::Snapshot()> snapshotProvider;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;

private:
    // What a paint draws from the meter's state: the channels, each drawn level within the
    // bar's range and whether its clip mark shows.
    struct DrawnState
    {
        int channels = 1;
        std::array<double, 2> levelDb {};
        std::array<bool, 2> clipShown {};

        bool operator== (const DrawnState&) const = default;
    };

    void timerCallback() override;
    void updatePolling();
    LevelMeterSource::Snapshot readSnapshot();
    void advanceWith (const LevelMeterSource::Snapshot& snapshot, double dt);
    void advanceChannel (int channel, float peak, double dt);
    // Visible up to a window on the desktop: showing unless that window is minimised.
    bool isShownInItsWindow() const;
    // The reading would leave a meter that rests on its floor exactly as it is.
    bool keepsAtRest (const LevelMeterSource::Snapshot& snapshot) const noexcept;
    DrawnState drawnState() const noexcept;

    ScaleSide scaleSide = ScaleSide::right;
    std::array<double, 2> displayedLevelDb { -60.0, -60.0 };
    std::array<double, 2> clipHoldSeconds { 0.0, 0.0 };
    double lastTickMs = 0.0;
    int displayedChannels = 1;
    std::optional<DrawnState> lastRepaintedState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};

} // namespace Karvo::Pelorin
