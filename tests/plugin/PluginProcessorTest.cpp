// The processor as the host sees it outside transitions: its properties and bus layouts,
// the audio path around the rig (DC blockers, channel handling, blocks it does not
// process, the output meter), the latency it reports and the editor's callbacks.

#include "PluginTestFixture.h"
#include "tests/rig/QuietTimeClock.h"

#include "plugin/DcBlocker.h"
#include "realtime/RealtimeGuard.h"
#include "rig/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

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
    auto standalone = std::make_unique<PluginProcessor> (plugintest::ordinaryThreads (0));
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

// What the host gets back, block by block, for `numBlocks` blocks of a 110 Hz sine at 0.4,
// each block processed under the real-time guard; `spoil` may change an input block first.
struct HostRun
{
    std::vector<std::vector<float>> blocks;
    realtime::Violations audioThread;
};

HostRun runSine (PluginProcessor& processor, int numBlocks, const std::function<void (int, juce::AudioBuffer<float>&)>& spoil = {})
{
    HostRun run;
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (0.4 * std::sin (rigtest::twoPi * 110.0 * (double) (block * blockSize + i) / sampleRate)));

        if (spoil)
            spoil (block, buffer);

        {
            realtime::RealtimeGuard guard;
            processor.processBlock (buffer, midi);
            const auto v = guard.violations();
            run.audioThread.allocations += v.allocations;
            run.audioThread.locks += v.locks;
            run.audioThread.fileOpens += v.fileOpens;
        }

        run.blocks.emplace_back (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return run;
}

bool isSilent (const std::vector<float>& block)
{
    return std::all_of (block.begin(), block.end(), [] (float x) { return x == 0.0f; });
}

// The largest difference of two blocks once the block's mean difference is taken off: a DC
// blocker that started again from rest adds an offset that dies away over about 80 ms and
// is nearly constant across a block; the signal itself must be the same.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double mean = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        mean += ((double) a[i] - b[i]) / (double) a.size();

    double largest = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs ((double) a[i] - b[i] - mean));

    return std::isfinite (largest) ? (float) largest : std::numeric_limits<float>::infinity();
}

TEST_F (ProcessorAudio, blocksARigSpoilsWithValuesThatAreNotFiniteReachTheHostAsSilenceThenTheSoundReturns)
{
    constexpr int numBlocks = 80, firstSpoilt = 20, lastSpoilt = 22;
    const auto inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> spoilers[] = {
        { "infinity", inf },
        { "minus infinity", -inf },
        { "NaN", std::numeric_limits<double>::quiet_NaN() },
        // Finite, but an infinity once a single-precision host gets it.
        { "a double beyond the range of float", 1.0e39 },
    };

    // A rig double that passes its input through, and writes `value` into one sample of each
    // spoilt block when it has one.
    const auto runWith = [&] (std::optional<double> value) {
        makeProcessor (plugintest::ordinaryThreads (1));
        prepare();
        int block = 0;
        processor->setRigRenderForTesting ([&block, value] (juce::AudioBuffer<double>& view) {
            if (value && block >= firstSpoilt && block <= lastSpoilt)
                view.setSample (0, 7, *value);

            ++block;
        });
        auto run = runSine (*processor, numBlocks);
        processor->setRigRenderForTesting (nullptr);
        return run;
    };

    const auto reference = runWith (std::nullopt);

    for (const auto& [label, value] : spoilers)
    {
        SCOPED_TRACE (label);
        const auto run = runWith (value);

        for (int block = 0; block < numBlocks; ++block)
        {
            SCOPED_TRACE ("block " + juce::String (block));
            const auto& got = run.blocks[(size_t) block];

            if (block < firstSpoilt)
                EXPECT_EQ (got, reference.blocks[(size_t) block]) << "a finite block is untouched";
            else if (block <= lastSpoilt)
                EXPECT_TRUE (isSilent (got));
            else
                EXPECT_LT (largestDifference (got, reference.blocks[(size_t) block]), 0.001f);
        }

        EXPECT_TRUE (run.audioThread.none());
        EXPECT_TRUE (alerts.empty());
    }
}

TEST_F (ProcessorAudio, anInputBlockHoldingOneNaNReachesTheHostAsSilenceThenTheRigPlaysOn)
{
    constexpr int numBlocks = 120, spoilt = 20;

    // The whole chain: a model, a cab response, a post-EQ band that is not flat.
    const auto runWith = [&] (bool withNaN) {
        makeProcessor (plugintest::ordinaryThreads (1));
        prepare();
        EXPECT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
        EXPECT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav (0), "cab", {}).success);
        setParameter (ids::postEqLow, 50.0f);
        EXPECT_TRUE (pumpUntil ([&] { return activeRig().isFullyLoaded(); }));
        return runSine (*processor, numBlocks, [withNaN] (int block, juce::AudioBuffer<float>& buffer) {
            if (withNaN && block == spoilt)
                buffer.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
        });
    };

    const auto reference = runWith (false);
    const auto run = runWith (true);

    for (int block = 0; block < numBlocks; ++block)
    {
        SCOPED_TRACE ("block " + juce::String (block));
        const auto& got = run.blocks[(size_t) block];

        for (auto sample : got)
            ASSERT_TRUE (std::isfinite (sample));

        if (block < spoilt)
        {
            EXPECT_EQ (got, reference.blocks[(size_t) block]);
        }
        else if (block == spoilt)
        {
            EXPECT_TRUE (isSilent (got));
        }
    }

    // The rig plays on: once the NaN has left the chain, the host hears the sine again.
    for (int block = numBlocks - 20; block < numBlocks; ++block)
        EXPECT_LT (largestDifference (run.blocks[(size_t) block], reference.blocks[(size_t) block]), 0.02f) << "block " << block;

    EXPECT_TRUE (run.audioThread.none());
    EXPECT_TRUE (alerts.empty());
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

// A host may prepare for blocks of no samples (a fault there would end the host, so the
// test runs in a child process): the rig with both impulse slots, and a model loaded
// meanwhile, plays at the next prepare of a real size.
TEST_F (ProcessorAudio, aPrepareForBlocksOfNoSamplesEndsNothingAndTheNextPreparePlays)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto playsAfterwards = [&] {
        prepare();

        if (! processor->getPedalImpulseAccess().loadImpulseResponseData (impulseWav (0), "pedal", {}).success
            || ! processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav (1), "cab", {}).success
            || ! pumpUntil ([&] { return activeRig().isFullyLoaded(); }))
            return false;

        processor->releaseResources();
        prepare (0);

        if (! loadDirectly (Rig::amp, delayModel (0)))
            return false;

        juce::AudioBuffer<float> empty (1, 0);
        juce::MidiBuffer midi;
        processor->processBlock (empty, midi);

        prepare();
        const auto output = renderThrough (*processor, noiseSignal (4800, 0.3), blockSize);
        return std::all_of (output.begin(), output.end(), [] (double x) { return std::isfinite (x); }) && peakOf (output, 64) > 0.05;
    };

    EXPECT_EXIT (std::_Exit (playsAfterwards() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

TEST_F (ProcessorAudio, singleAndDoublePrecisionGiveTheSameSignal)
{
    prepare();
    auto twin = std::make_unique<PluginProcessor> (plugintest::ordinaryThreads (0));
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
