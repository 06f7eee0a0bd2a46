// What the processor hands to its editor: the editor itself, and the callbacks through
// which it reads the meters and the load, asks for a latency update and mutes the output.

#include "PluginProcessor.h"

#include "plugin/editor/PluginEditor.h"

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    auto* editor = new PluginEditor (*this);

    // A failure that found no display when it happened is told now that a window opens.
    showLoadFailureKeptForWindow();
    return editor;
}

void PluginProcessor::requestLatencyUpdate()
{
    const juce::ScopedLock hostCallScope (hostCallLock);

    if (transitionActive.load() || crossfadeRunning.load())
        return;

    activeRig().updateLatency();
}

Karvo::Pelorin::LevelMeterSource::Snapshot PluginProcessor::takeInputMeterSnapshot()
{
    return activeRig().getInputMeter().takeSnapshot();
}

float PluginProcessor::getProcessingLoadPercent() const
{
    return static_cast<float> (juce::jlimit (0.0, 1.0, loadMeasurer.getLoadAsProportion()) * 100.0);
}

void PluginProcessor::setLoadClockForTesting (std::function<double()> clock)
{
    loadClock = clock ? std::move (clock) : std::function<double()> (&juce::Time::getMillisecondCounterHiRes);
}

void PluginProcessor::setTunerOutputMuted (bool muted) noexcept
{
    rigA.setOutputMuted (muted);
    rigB.setOutputMuted (muted);
}
