#pragma once

// The busy indicator shown while something loads: a faint ring with a three-quarter arc
// turning at 1.35 turns per second. Its 60 Hz timer runs only while it spins and shows;
// the phase survives a stop, so a restarted spinner continues where it stopped.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin
{

class FrameSpinnerComponent : public juce::Component,
                              private juce::Timer
{
public:
    static constexpr double turnsPerSecond = 1.35;

    // [message thread] Transparent to the mouse; spinning.
    FrameSpinnerComponent();
    ~FrameSpinnerComponent() override;

    // [message thread] Starts the timer when spinning and showing, else stops it.
    void setSpinning (bool shouldSpin);
    bool isSpinning() const noexcept { return spinning; }
    bool isAnimating() const { return isTimerRunning(); }

    // [message thread] One tick at the time `nowMs` (what the timer does).
    void tick (double nowMs);

    double getPhaseRadians() const noexcept { return phaseRadians; }

    // What the painter draws for a size: the ring's square and thickness, the arc's
    // radius and thickness.
    struct Geometry
    {
        juce::Rectangle<float> ring;
        float ringThickness = 1.0f;
        float arcRadius = 0.0f;
        float arcThickness = 1.5f;
    };
    // [any thread]
    static Geometry getGeometry (int width, int height);

    // Set by the owners for the theme and the slot or row they belong to.
    juce::Colour trackColour { 0xFF3B352D };
    juce::Colour arcColour { 0xFFFF9C2A };

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void updateTimer();

    double phaseRadians = 0.0;
    double lastTickMs = 0.0;
    int frameRateHz = 60;
    bool spinning = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameSpinnerComponent)
};

} // namespace Karvo::Pelorin
