// The processor as the host sees it outside transitions: its properties and bus layouts,
// the audio path around the rig (DC blockers, channel handling, blocks it does not
// process, the output meter), the latency it reports and the editor's callbacks.

#include "PluginTestFixture.h"
#include "tests/rig/QuietTimeClock.h"

#include "plugin/DcBlocker.h"
#include "rig/ParameterIds.h"

#include <gtest/gtest.h>

namespace plugintest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;

using ProcessorProperties = PluginTest;

TEST_F (ProcessorProperties, aFreshInstanceReportsWhatTheHostAsks)
{
    EXPECT_EQ (processor->getName(), "Pelorin");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isEmpty());

    auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (processor->getBypassParameter());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), ids::power);

    EXPECT_EQ (processor->getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 1);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (ProcessorProperties, rightAfterConstructionTheAdaptersShowRigAAndLoadsGoNowhereElse)
{
    EXPECT_EQ (adapter (Rig::amp).getTarget(), &rig (0).getModelAccess (Rig::amp));
    EXPECT_EQ (adapter (Rig::pedal).getTarget(), &rig (0).getModelAccess (Rig::pedal));
    EXPECT_EQ (adapter (Rig::cab).getTarget(), &rig (0).getModelAccess (Rig::cab));
    EXPECT_EQ (processor->getPedalImpulseAccess().getTarget(), &rig (0).getPedalImpulseAccess());
    EXPECT_EQ (processor->getCabImpulseAccess().getTarget(), &rig (0).getCabImpulseAccess());
    EXPECT_FALSE (adapter (Rig::amp).isLoading());
    EXPECT_FALSE (rig (1).ownsTuner());
    EXPECT_EQ (&rig (1).getTuner(), &rig (0).getTuner());
}

struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet input, output;
    bool acceptedByHost, acceptedStandalone;
};

TEST_F (ProcessorProperties, busLayoutsAreMonoInAndMonoOutOrStereoOutStandalone)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { "mono in, mono out", Set::mono(), Set::mono(), true, true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false, true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false, false },
        { "disabled in, mono out", Set::disabled(), Set::mono(), false, false },
        { "mono in, disabled out", Set::mono(), Set::disabled(), false, false },
    };

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<PluginProcessor> (executortest::ordinaryThreads (0));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (standalone->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.acceptedByHost) << c.name;
        EXPECT_EQ (standalone->checkBusesLayoutSupported (layout), c.acceptedStandalone) << c.name;
    }
}

//==============================================================================
using ProcessorAudio = PluginTest;

TEST_F (ProcessorAudio, stereoBlocksCarryOnlyChannelZeroAndComeOutOnBothChannels)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int round = 0; round < 4; ++round)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) (round * blockSize + i)));
            buffer.setSample (1, i, 0.9f);
        }

        processor->processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
    }

    const auto stereo = processor->takeOutputMeterSnapshot();
    EXPECT_EQ (stereo.numChannels, 2);
    EXPECT_GT (stereo.peak0, 0.0f);
    EXPECT_EQ (stereo.peak1, stereo.peak0);

    processOneBlock();
    const auto mono = processor->takeOutputMeterSnapshot();
    EXPECT_EQ (mono.numChannels, 1);
    EXPECT_EQ (mono.peak1, 0.0f);
}

TEST_F (ProcessorAudio, blocksItCannotProcessComeBackUntouched)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (1, blockSize);

    for (int i = 0; i < blockSize; ++i)
        block.setSample (0, i, 0.5f);

    // Before prepareToPlay nothing is sized: every single-precision block passes through.
    auto copy = block;
    processor->processBlock (copy, midi);
    EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (copy.getReadPointer (0), blockSize), juce::Range<float> (0.5f, 0.5f));

    prepare();

    juce::AudioBuffer<float> tooLong (1, blockSize + 1);
    juce::AudioBuffer<float> threeChannels (3, blockSize);

    for (auto* buffer : { &tooLong, &threeChannels })
    {
        for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                buffer->setSample (channel, i, 0.5f);

        processor->processBlock (*buffer, midi);

        for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                ASSERT_EQ (buffer->getSample (channel, i), 0.5f);
    }

    juce::AudioBuffer<float> empty (1, 0);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->getProcessedBlockCount(), 0u);
}

TEST_F (ProcessorAudio, afterRepeatedPreparationAtChangingRatesAndBlockSizesTheRigStillPlays)
{
    // Models at 44.1 and 48 kHz: resampled at most host rates, which adds latency, so that
    // at 22.05 kHz the rig's latency is longer than 50 ms.
    ASSERT_TRUE (loadDirectly (Rig::pedal, loadertest::bytesOf (loadertest::identityLikeModel (44100.0, 4))));
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
    ASSERT_TRUE (loadDirectly (Rig::cab, delayModel (2)));

    struct Setup
    {
        double rate;
        int size;
        bool doublePrecision;
    };

    const Setup setups[] = { { 44100.0, 64, false }, { 96000.0, 4096, true },   { 48000.0, 1, false },
                             { 22050.0, 512, true }, { 192000.0, 128, false }, { 88200.0, 33, true } };

    for (int round = 0; round < 2; ++round)
    {
        for (const auto& setup : setups)
        {
            SCOPED_TRACE (juce::String (setup.rate) + " Hz, blocks of " + juce::String (setup.size) + ", round " + juce::String (round));
            prepare (setup.size, setup.rate);

            // A host may prepare twice without releasing in between.
            if (round == 1)
                prepare (setup.size, setup.rate);

            const int latency = processor->getLatencySamples();
            EXPECT_EQ (latency, activeRig().getLatencySamples());

            // The sound arrives after the reported latency: 50 ms of it are listened to.
            const auto listened = (size_t) (0.05 * setup.rate);
            const auto output = renderThrough (*processor, noiseSignal ((size_t) latency + listened, 0.3), setup.size, setup.doublePrecision);
            EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (double x) { return std::isfinite (x); }));
            EXPECT_GT (peakOf (output, (size_t) latency), 0.05);
            processor->releaseResources();
        }
    }
}

TEST_F (ProcessorAudio, singleAndDoublePrecisionGiveTheSameSignal)
{
    prepare();
    auto twin = std::make_unique<PluginProcessor> (executortest::ordinaryThreads (0));
    twin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    for (int round = 0; round < 6; ++round)
    {
        juce::AudioBuffer<float> single (1, blockSize);
        juce::AudioBuffer<double> precise (1, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = 0.3f * std::sin (0.02f * (float) (round * blockSize + i)) + 0.1f;
            single.setSample (0, i, x);
            precise.setSample (0, i, x);
        }

        processor->processBlock (single, midi);
        twin->processBlock (precise, midi);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (single.getSample (0, i), precise.getSample (0, i), 1.0e-6);
    }

    twin->releaseResources();
}

TEST_F (ProcessorAudio, theOutputMeterCapsAtTenAndASilentBlockKeepsThePeaks)
{
    prepare();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silent (1, blockSize);
    silent.clear();
    processor->processBlock (silent, midi);
    EXPECT_EQ (processor->takeOutputMeterSnapshot().peak0, 0.0f);

    juce::AudioBuffer<float> loud (1, blockSize);
    loud.clear();
    loud.setSample (0, 10, 12.0f);
    processor->processBlock (loud, midi);

    // The blockers' tail after the spike is far quieter: the stored peak stays.
    for (int n = 0; n < 20; ++n)
    {
        silent.clear();
        processor->processBlock (silent, midi);
    }

    EXPECT_EQ (processor->takeOutputMeterSnapshot().peak0, 10.0f);
}

TEST (DcBlocker, removesDcAtTwoHertzAndLeavesAudioThrough)
{
    struct Case
    {
        double rate;
        double cutoff;
    };

    for (const Case c : { Case { 48000.0, 2.0 }, Case { 44100.0, 2.0 }, Case { 3.0, 1.47 }, Case { 0.0, 0.49 } })
    {
        Karvo::Pelorin::DcBlocker blocker;
        blocker.prepare (c.rate);
        const double f = std::max (c.rate, 1.0);
        EXPECT_NEAR (blocker.getR(), std::exp (-rigtest::twoPi * c.cutoff / f), 1.0e-12) << c.rate;
        EXPECT_NEAR (blocker.getGain(), (1.0 + blocker.getR()) / 2.0, 1.0e-15);
    }

    Karvo::Pelorin::DcBlocker blocker;
    juce::AudioBuffer<double> buffer (2, 48000);

    // Unprepared: untouched.
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0, 48000);
    blocker.process (buffer, 1);
    EXPECT_EQ (buffer.getSample (0, 47999), 1.0);

    // One second of DC decays to almost nothing; a 1 kHz sine passes at full level.
    blocker.prepare (48000.0);
    blocker.process (buffer, 1);
    EXPECT_LT (std::abs (buffer.getSample (0, 47999)), 1.0e-4);

    for (int i = 0; i < 48000; ++i)
        buffer.setSample (1, i, std::sin (rigtest::twoPi * 1000.0 * i / 48000.0));

    blocker.process (buffer, 2);
    std::vector<double> tail (buffer.getReadPointer (1) + 24000, buffer.getReadPointer (1) + 48000);
    EXPECT_NEAR (rigtest::rms (tail, 0, (int) tail.size()), std::sqrt (0.5), 1.0e-3);
}

//==============================================================================
using ProcessorLatency = PluginTest;

TEST_F (ProcessorLatency, reportsOutsideTransitionsReachTheHostOnceAndOnlyWhenTheyChangeIt)
{
    // The rigs time the offsets' quiet time on the test's clock: the test waits for timer
    // ticks instead of the wall clock.
    rigtest::QuietTimeClock clock;
    clock.attach (rig (0));
    clock.attach (rig (1));
    const auto pumpTicks = [&] (int ticks) {
        const int target = clock.reads() + ticks;
        return pumpUntil ([&] { return clock.reads() >= target; });
    };

    prepare();
    runAudio (2);
    latencyWatcher.values.clear();

    // Offsets are reported after their quiet time; the host hears the last value once.
    for (float offset : { 40.0f, 80.0f, 120.0f })
    {
        setParameter (ids::ampPdcOffset, offset);
        clock.advance (20);
        ASSERT_TRUE (pumpTicks (2));
    }

    EXPECT_TRUE (latencyWatcher.values.empty()) << "reported before the quiet time";
    clock.advance ((juce::uint32) Rig::pdcQuietTimeMs);
    ASSERT_TRUE (pumpUntil ([&] { return processor->getLatencySamples() == 120; }));
    EXPECT_FALSE (activeRig().isPdcChangePending()) << "a second report could follow";
    drainMessages();
    EXPECT_EQ (latencyWatcher.values, std::vector<int> ({ 120 }));

    // Recomputing without a change tells the host nothing.
    processor->requestLatencyUpdate();
    drainMessages();
    EXPECT_EQ (latencyWatcher.values.size(), 1u);
}

//==============================================================================
using EditorCallbacks = PluginTest;

TEST_F (EditorCallbacks, metersLoadAndTunerMuteServeTheEditor)
{
    prepare();
    EXPECT_EQ (processor->takeInputMeterSnapshot().peak0, 0.0f);
    EXPECT_EQ (processor->takeOutputMeterSnapshot().peak0, 0.0f);

    runAudio (4);
    EXPECT_GT (processor->takeInputMeterSnapshot().peak0, 0.0f);
    EXPECT_GT (processor->takeOutputMeterSnapshot().peak0, 0.0f);

    processor->setTunerOutputMuted (true);
    EXPECT_TRUE (rig (0).isOutputMuted());
    EXPECT_TRUE (rig (1).isOutputMuted());

    // After the mute ramp only the output DC blocker's tail (80 ms) is left.
    runAudio (200);
    EXPECT_LT (std::abs (output.back()), 1.0e-3f);

    processor->setTunerOutputMuted (false);
    EXPECT_FALSE (rig (0).isOutputMuted());
    EXPECT_FALSE (rig (1).isOutputMuted());
}

TEST_F (EditorCallbacks, theLoadIsTheShareOfEachBlockPeriodSpentProcessingIt)
{
    // A clock that lets each block take `spentMs`: the reading follows what it is told,
    // not the machine the test runs on.
    double spentMs = 0.0;
    bool atBlockStart = true;
    processor->setLoadClockForTesting ([&] {
        const double now = atBlockStart ? 0.0 : spentMs;
        atBlockStart = ! atBlockStart;
        return now;
    });
    prepare();
    EXPECT_EQ (processor->getProcessingLoadPercent(), 0.0f) << "before any block";

    const double periodMs = 1000.0 * blockSize / sampleRate;
    const struct
    {
        double share;
        float expectedPercent;
    } steps[] = { { 0.5, 50.0f }, { 0.0, 0.0f }, { 0.25, 25.0f }, { 3.0, 100.0f } };

    // The reading is smoothed over blocks: after 60 of them only a trace of the last share is left.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.share);
        spentMs = step.share * periodMs;
        runAudio (60);
        EXPECT_NEAR (processor->getProcessingLoadPercent(), step.expectedPercent, 0.1f);
    }

    processor->setLoadClockForTesting (nullptr);
}

} // namespace
} // namespace plugintest
