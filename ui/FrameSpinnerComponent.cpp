#include "FrameSpinnerComponent.h"

#include <cmath>

namespace Karvo::Pelorin
{

FrameSpinnerComponent::FrameSpinnerComponent()
{
    setInterceptsMouseClicks (false, false);
    updateTimer();
}

FrameSpinnerComponent::~FrameSpinnerComponent()
{
    stopTimer();
}

void FrameSpinnerComponent::updateTimer()
{
    if (spinning && isShowing())
    {
        if (! isTimerRunning())
            startTimerHz (frameRateHz);
        return;
    }
    stopTimer();
    lastTickMs = 0.0;
}

void FrameSpinnerComponent::setSpinning (bool shouldSpin)
{
    const bool changed = spinning != shouldSpin;
    spinning = shouldSpin;
    updateTimer();
    if (changed)
        repaint();
}

void FrameSpinnerComponent::visibilityChanged()
{
    updateTimer();
}

void FrameSpinnerComponent::parentHierarchyChanged()
{
    updateTimer();
}

void FrameSpinnerComponent::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void FrameSpinnerComponent::tick (double nowMs)
{
    if (! spinning || ! isShowing())
    {
        lastTickMs = 0.0;
        return;
    }
    const auto dt = lastTickMs > 0.0 ? juce::jlimit (0.0, 0.05, (nowMs - lastTickMs) * 0.001) : 1.0 / frameRateHz;
    lastTickMs = nowMs;
    phaseRadians = std::fmod (phaseRadians + dt * turnsPerSecond * juce::MathConstants<double>::twoPi, juce::MathConstants<double>::twoPi);
    repaint();
}

FrameSpinnerComponent::Geometry FrameSpinnerComponent::getGeometry (int width, int height)
{
    int d = juce::jmin (juce::jmax (width - 2, 0), juce::jmax (height - 2, 0), 22);
    if (d < 2)
        d = 1;
    Geometry geometry;
    geometry.ring = { (float) ((width - 2 - d) / 2 + 1), (float) ((height - 2 - d) / 2 + 1), (float) d, (float) d };
    geometry.ringThickness = juce::jlimit (1.0f, 1.5f, 0.068f * (float) d);
    geometry.arcRadius = (float) d / 2.0f - 2.0f;
    geometry.arcThickness = juce::jlimit (1.5f, 2.4f, 0.11f * (float) d);
    return geometry;
}

void FrameSpinnerComponent::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry (getWidth(), getHeight());
    g.setColour (trackColour);
    g.drawEllipse (geometry.ring, geometry.ringThickness);

    const auto centre = geometry.ring.getCentre();
    const auto phase = (float) phaseRadians;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, geometry.arcRadius, geometry.arcRadius, 0.0f, phase - 1.09956f, phase + 3.61283f, true);
    g.setColour (arcColour);
    g.strokePath (arc, juce::PathStrokeType (geometry.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace Karvo::Pelorin
