#pragma once

// A plug-in processor under test, with JUCE's message loop on the test's thread (which is
// also the audio thread unless a test starts its own), the failure alert captured instead
// of shown, the settings store pointed at a scratch folder, and a recorder of what the
// host would see: the output, every latency change and the cross-fades.

#include "ExecutorTestSupport.h"

#include "models/LoaderTestModels.h"
#include "tests/loader/MessageLoopTest.h"
#include "tests/rig/RigTestSignals.h"

#include "plugin/PluginProcessor.h"
#include "plugin/SoundLoadFailedAlert.h"
#include "presets/PelorinPresetMenu.h"
#include "ui/SettingsStore.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace plugintest
{

using Rig = PluginProcessor::Rig;
using Access = Karvo::NeuralAmpLoader::Access;
using State = Karvo::Pelorin::RigTransitionCrossfader::State;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// A model that passes its input delayed by `delay` samples, so that its latency is `delay`.
inline juce::MemoryBlock delayModel (int delay = 0)
{
    return loadertest::bytesOf (loadertest::identityLikeModel (sampleRate, delay));
}

// The bytes of a mono 24-bit WAV file holding a unit impulse at `delay`.
inline juce::MemoryBlock impulseWav (int delay = 0, int length = 64)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, 24, {}, 0));
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, delay, 1.0f);
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    writer.reset();
    return block;
}

// Seeded white noise of `length` samples within ±amplitude.
inline std::vector<double> noiseSignal (size_t length, double amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<double> signal (length);

    for (auto& sample : signal)
        sample = amplitude * (2.0 * random.nextDouble() - 1.0);

    return signal;
}

// Runs `input` through the processor in mono blocks of `size` samples (the last one may be
// shorter) as a host would, in single or double precision, without running messages.
inline std::vector<double> renderThrough (PluginProcessor& processor, const std::vector<double>& input, int size,
                                          bool doublePrecision = false)
{
    std::vector<double> output;
    output.reserve (input.size());
    juce::MidiBuffer midi;

    const auto run = [&] (auto& buffer) {
        for (size_t position = 0; position < input.size();)
        {
            const int n = (int) std::min<size_t> ((size_t) size, input.size() - position);
            buffer.setSize (1, n, false, false, true);

            for (int i = 0; i < n; ++i)
                buffer.setSample (0, i, static_cast<std::remove_reference_t<decltype (*buffer.getWritePointer (0))>> (input[position + (size_t) i]));

            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                output.push_back ((double) buffer.getSample (0, i));

            position += (size_t) n;
        }
    };

    if (doublePrecision)
    {
        juce::AudioBuffer<double> buffer (1, size);
        run (buffer);
    }
    else
    {
        juce::AudioBuffer<float> buffer (1, size);
        run (buffer);
    }

    return output;
}

inline double peakOf (const std::vector<double>& signal, size_t from = 0)
{
    double peak = 0.0;

    for (size_t n = from; n < signal.size(); ++n)
        peak = std::max (peak, std::abs (signal[n]));

    return peak;
}

// Counts the host's latency changes and remembers their values.
struct LatencyWatcher : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            values.push_back (processor->getLatencySamples());
    }

    std::vector<int> values;
};

class PluginTest : public loadertest::MessageLoopTest
{
protected:
    struct Alert
    {
        juce::String title, message;
    };

    // One entry per processed block: what the transition machine looked like after it.
    struct BlockRecord
    {
        bool crossfadeRunning = false;
        int crossfaderState = 0;
        int activeRig = 0;
        int hostLatency = 0;
    };

    explicit PluginTest (int configuredWorkers = 1)
    {
        settingsFolder = juce::File::createTempFile ("pelorin-plugin-settings");
        settingsFolder.createDirectory();
        Karvo::Pelorin::SettingsStore::setApplicationDataDirectoryForTesting (settingsFolder);
        // The plug-in window's preset menu creates its folder; keep it out of the user's documents.
        Karvo::Pelorin::PelorinPresetMenu::setPresetFolderForTesting (settingsFolder.getChildFile ("Presets"));
        Karvo::Pelorin::SoundLoadFailedAlert::setPresenterForTesting (
            [this] (const juce::String& title, const juce::String& message) { alerts.push_back ({ title, message }); });

        makeProcessor (plugintest::ordinaryThreads (configuredWorkers));
    }

    ~PluginTest() override
    {
        destroyProcessor();
        Karvo::Pelorin::SoundLoadFailedAlert::setPresenterForTesting (nullptr);
        Karvo::Pelorin::SettingsStore::setApplicationDataDirectoryForTesting ({});
        Karvo::Pelorin::PelorinPresetMenu::setPresetFolderForTesting ({});
        settingsFolder.deleteRecursively();
        Access::getReloadFolder().deleteRecursively();
    }

    void makeProcessor (PluginProcessor::ExecutorConfiguration configuration)
    {
        destroyProcessor();
        processor = std::make_unique<PluginProcessor> (std::move (configuration));
        processor->addListener (&latencyWatcher);
    }

    void destroyProcessor()
    {
        if (processor == nullptr)
            return;

        processor->removeListener (&latencyWatcher);
        processor->releaseResources();
        // Posted calls of the rigs must find them gone, not half destroyed.
        processor.reset();
        messagepump::pumpUntilPostedMessagesDelivered();
    }

    void prepare (int size = blockSize, double rate = sampleRate) { processor->prepareToPlay (rate, size); }

    Rig& rig (int index) { return processor->getRig (index); }
    Rig& activeRig() { return rig (processor->getActiveRigIndex()); }
    Rig& inactiveRig() { return rig (1 - processor->getActiveRigIndex()); }
    Karvo::Pelorin::SwitchableModelAccess& adapter (Rig::ModelSlot slot) { return processor->getModelAccess (slot); }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameterValue (const juce::String& id) { return processor->getParameters().getRawParameterValue (id)->load(); }

    // Processes one block of a continuous 110 Hz sine and keeps the output; no messages.
    void processOneBlock (int size = blockSize)
    {
        juce::AudioBuffer<float> buffer (1, size);

        for (int i = 0; i < size; ++i)
            buffer.setSample (0, i, (float) (0.4 * std::sin (rigtest::twoPi * 110.0 * (double) inputPosition++ / sampleRate)));

        juce::MidiBuffer midi;

        if (processBlockHook)
            processBlockHook (buffer, midi);
        else
            processor->processBlock (buffer, midi);

        for (int i = 0; i < size; ++i)
            output.push_back (buffer.getSample (0, i));

        const auto& fader = processor->getCrossfader();
        blocks.push_back ({ processor->isCrossfadeRunning(), fader.getState(), processor->getActiveRigIndex(),
                            processor->getLatencySamples() });
    }

    // One block of audio, then whatever the message thread has to do.
    void step()
    {
        processOneBlock();
        pumpFor (1);
    }

    // Steps until `condition` holds; false after `maxBlocks`.
    bool stepUntil (const std::function<bool()>& condition, int maxBlocks = 3000)
    {
        for (int n = 0; n < maxBlocks; ++n)
        {
            if (condition())
                return true;

            step();
        }

        return condition();
    }

    bool isIdle() const
    {
        return ! processor->isTransitionActive() && ! processor->isCrossfadeRunning() && ! processor->hasDeferredAssetChange();
    }

    // Steps until the transition machine has stayed idle for a few blocks (so that posted
    // work has run too).
    bool settle()
    {
        int idleBlocks = 0;
        return stepUntil ([&] {
            idleBlocks = isIdle() ? idleBlocks + 1 : 0;
            return idleBlocks >= 4 && inactiveRig().isFullyLoaded() && activeRig().isFullyLoaded();
        });
    }

    // Dispatches until the host has heard the latency of `which` processor's playing rig:
    // what the loads posted (a slot's offset among it) has run, no offset change waits for
    // its quiet time any more, the processor reports what the rig computes, and the report's
    // own posted update has run. False after a generous hang guard.
    bool waitUntilLatencyReported (PluginProcessor& which)
    {
        const auto& playing = which.getRig (which.getActiveRigIndex());
        return messagepump::pumpUntilPostedMessagesDelivered()
            && pumpUntil ([&] { return ! playing.isPdcChangePending() && which.getLatencySamples() == playing.getLatencySamples(); }, 20000)
            && messagepump::pumpUntilPostedMessagesDelivered();
    }

    bool waitUntilLatencyReported() { return waitUntilLatencyReported (*processor); }

    // Lets audio run for a while, so that later changes go through transitions.
    void runAudio (int numBlocks = 8)
    {
        for (int n = 0; n < numBlocks; ++n)
            step();
    }

    // Rising edges of the cross-fade flag in the recorded blocks.
    int crossfadeCount() const
    {
        int count = 0;

        for (size_t n = 0; n < blocks.size(); ++n)
            if (blocks[n].crossfadeRunning && (n == 0 || ! blocks[n - 1].crossfadeRunning))
                ++count;

        return count;
    }

    // Blocks that ended in each fading state (2, 3, 4).
    std::array<int, 3> fadeBlocksByState() const
    {
        std::array<int, 3> counts {};

        for (const auto& block : blocks)
            if (block.crossfaderState >= State::delayingSource && block.crossfaderState <= State::removingTargetDelay)
                ++counts[(size_t) (block.crossfaderState - State::delayingSource)];

        return counts;
    }

    double largestOutputStep (size_t from = 1) const
    {
        double largest = 0.0;

        for (size_t n = std::max<size_t> (from, 1); n < output.size(); ++n)
            largest = std::max (largest, (double) std::abs (output[n] - output[n - 1]));

        return largest;
    }

    // The bytes of a model slot's current model in a rig.
    juce::MemoryBlock modelIn (Rig& which, Rig::ModelSlot slot)
    {
        return juce::MemoryBlock (which.getModelAccess (slot).getCurrentModel().data);
    }

    juce::ValueTree savedState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block.isEmpty() ? juce::ValueTree() : juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
    }

    // The ".nam" bytes a saved slot node carries; empty when the node is missing.
    static juce::MemoryBlock savedModelBytes (const juce::ValueTree& state, const char* nodeType)
    {
        const auto node = state.getChildWithName (nodeType);
        const auto* engineBytes = node.getProperty ("data").getBinaryData();

        if (engineBytes == nullptr)
            return {};

        const auto engine = juce::ValueTree::readFromData (engineBytes->getData(), engineBytes->getSize());
        const auto* model = engine.getChildWithName ("Model").getProperty ("data").getBinaryData();
        return model != nullptr ? *model : juce::MemoryBlock();
    }

    static float savedParameter (const juce::ValueTree& state, const juce::String& id)
    {
        const auto parameters = state.getChildWithName ("Parameters");

        for (const auto& child : parameters)
            if (child.getProperty ("id").toString() == id)
                return (float) child.getProperty ("value");

        return std::numeric_limits<float>::quiet_NaN();
    }

    // Loads a model into a slot of the playing rig before audio has run (a direct change).
    bool loadDirectly (Rig::ModelSlot slot, const juce::MemoryBlock& bytes)
    {
        adapter (slot).loadModelData (bytes, "model", Access::notSlimmable);
        return pumpUntil ([&] { return isIdle() && modelIn (activeRig(), slot) == bytes && activeRig().isFullyLoaded(); });
    }

    std::unique_ptr<PluginProcessor> processor;
    // Runs the host's call in processOneBlock when set (tests that watch the audio thread).
    std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> processBlockHook;
    LatencyWatcher latencyWatcher;
    std::vector<Alert> alerts;
    std::vector<float> output;
    std::vector<BlockRecord> blocks;
    juce::int64 inputPosition = 0;
    juce::File settingsFolder;
};

} // namespace plugintest
