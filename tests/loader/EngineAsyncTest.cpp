// The model slot engine with a message loop on the test's thread: loads on the
// preparation thread, faded swaps on updater threads, and what happens when requests
// overtake each other.

#include "EngineTestSupport.h"
#include "MessageLoopTest.h"
#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace loadertest;
using loadertest::MessageLoopTest;
using loadertest::waitUntil;

// A block's settled peak above this: the slot plays a host-rate model at full gain (a
// fade's first 64-sample block already ends below it).
constexpr double fullGainPeak = 0.49;
// A converted model shifts the test signal between its samples: its peaks are at least
// 0.5 / sqrt (2).
constexpr double convertedPeak = 0.3;

class EngineAsyncTest : public MessageLoopTest
{
protected:
    EngineAsyncTest()
    {
        log.attach (engine);
        engine.prepareToPlay (48000.0, 64);
    }

    // Installs a model at once, while no audio runs.
    void installAtOnce (double modelRate)
    {
        engine.loadModelData (modelBytes (modelRate), "first", true, -1.0);
        ASSERT_EQ (installedModelRate (engine), modelRate);
    }

    bool settled() { return ! engine.loading.load() && ! engine.isPreparationBusy(); }

    // Every model rate that the state callback saw playing, in order, without repeats.
    std::vector<double> ratesSeenPlaying() const
    {
        std::vector<double> rates;
        for (const auto& call : log.all())
            if (call.installedRate > 0.0 && (rates.empty() || rates.back() != call.installedRate))
                rates.push_back (call.installedRate);
        return rates;
    }

    // Keeps audio alive from the test's thread without moving a fade, while messages run.
    bool pumpWithFrozenAudioUntil (const std::function<bool()>& condition)
    {
        juce::AudioBuffer<double> none (2, 0);
        juce::MidiBuffer midi;
        return pumpUntil ([&] {
            engine.audioObject.process (none, midi);
            return condition();
        });
    }

    // Blocks of 64 samples through the slot from the test's thread; returns the last
    // one's settled peak (enough blocks get past a converter's latency).
    double playBlocks (int count = 1)
    {
        juce::AudioBuffer<double> block (2, 64);
        juce::MidiBuffer midi;

        for (int i = 0; i < count; ++i)
        {
            fillTestSignal (block);
            engine.audioObject.process (block, midi);
        }

        return settledPeak (block);
    }

    StateLog log;
    Engine engine;
};

TEST_F (EngineAsyncTest, WhereALoadIsBuiltDependsOnAllowSynchronousAndOnRunningAudio)
{
    struct Case
    {
        const char* what;
        bool allowSynchronous;
        bool audioRunning;
        bool builtAtOnce;
    };
    const Case cases[] {
        { "allowed, no audio", true, false, true },
        { "not allowed, no audio", false, false, false },
        { "allowed, audio running", true, true, false },
        { "not allowed, audio running", false, true, false },
    };

    double rate = 40000.0;

    for (const auto& c : cases)
    {
        rate += 1000.0;
        engine.prepareToPlay (48000.0, 64); // audio counts as stopped until the next block
        auto audio = c.audioRunning ? std::make_unique<AudioThread> (engine) : nullptr;

        if (audio != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); })) << c.what;
        }

        engine.loadModelData (modelBytes (rate), c.what, c.allowSynchronous, -1.0);

        EXPECT_EQ (installedModelRate (engine) == rate, c.builtAtOnce) << c.what;
        EXPECT_EQ (engine.loading.load(), ! c.builtAtOnce) << c.what;
        EXPECT_TRUE (engine.hasModel.load()) << c.what;

        ASSERT_TRUE (pumpUntil ([&] { return settled(); })) << c.what;
        EXPECT_EQ (installedModelRate (engine), rate) << c.what;
        EXPECT_FALSE (engine.loadFailed.load()) << c.what;
    }
}

TEST_F (EngineAsyncTest, ABackgroundLoadWhileAudioRunsReportsTheInstallAndThenTheEndOfLoading)
{
    AudioThread audio (engine);
    ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); }));

    engine.loadModelData (modelBytes (44100.0), "background", false, -1.0);

    EXPECT_TRUE (engine.loading.load());
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false })) << "loading set";

    ASSERT_TRUE (pumpUntil ([&] { return settled(); }));

    // The install moved the latency (the model is converted); then loading ends.
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (log.all()[1].installedRate, 44100.0);
    EXPECT_TRUE (log.all()[1].loading) << "installed while still loading: the fade-in follows";
    EXPECT_EQ (installedModelRate (engine), 44100.0);
    EXPECT_GT (engine.resamplerLatencySamples.load(), 0);
    EXPECT_TRUE (engine.hasModel.load());
    EXPECT_FALSE (engine.loadFailed.load());

    ASSERT_TRUE (pumpUntil ([&] { return audio.lastPeak.load() > convertedPeak; })) << "faded in";
    EXPECT_EQ (audio.violations.load(), 0u);
    EXPECT_EQ (audio.frees.load(), 0u);
}

TEST_F (EngineAsyncTest, ALoadCutShortByAReleaseRunsAgainForTheSettingsPreparedNext)
{
    engine.loadModelData (modelBytes (44100.0), "background", false, -1.0);
    ASSERT_TRUE (engine.loading.load());
    engine.releaseResources();

    engine.prepareToPlay (96000.0, 256);
    ASSERT_TRUE (pumpUntil ([&] { return settled(); }));

    EXPECT_EQ (installedModelRate (engine), 44100.0);
    EXPECT_TRUE (engine.hasModel.load());
    EXPECT_FALSE (engine.loadFailed.load());

    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    ASSERT_NE (engine.audioObject.getCurrentObject(), nullptr);
    EXPECT_EQ (engine.audioObject.getCurrentObject()->getHostSampleRate(), 96000.0);
    EXPECT_GE (engine.audioObject.getCurrentObject()->getMaxInnerBlockSize(), 256 * 44100 / 96000);
}

TEST_F (EngineAsyncTest, OfTwoQuickLoadsOnlyTheSecondIsEverInstalled)
{
    AudioThread audio (engine);
    ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); }));

    engine.loadModelData (modelBytes (44100.0), "first", false, -1.0);
    engine.loadModelData (modelBytes (96000.0), "second", false, -1.0);

    ASSERT_TRUE (pumpUntil ([&] { return settled(); }));
    settle (50);

    EXPECT_EQ (ratesSeenPlaying(), (std::vector<double> { 96000.0 }));
    EXPECT_EQ (installedModelRate (engine), 96000.0);
    EXPECT_EQ (engine.modelName, "second");
}

TEST_F (EngineAsyncTest, BytesThatFailInTheBackgroundKeepThePreviousModelAndReportTwice)
{
    installAtOnce (44100.0);
    const auto* previous = installedModel (engine);
    log.clear();

    engine.loadModelData (brokenBytes(), "broken", false, -1.0);
    ASSERT_TRUE (pumpUntil ([&] { return settled(); }));

    EXPECT_EQ (installedModel (engine), previous);
    EXPECT_TRUE (engine.loadFailed.load());
    EXPECT_FALSE (engine.hasModel.load());
    EXPECT_FALSE (engine.loading.load());
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false, false, false }))
        << "loading set; then cleared, and the failure reported once more";
}

TEST_F (EngineAsyncTest, EmptyingASlotFadesOutWhileAudioRunsAndIsImmediateOtherwise)
{
    for (const bool audioRunning : { false, true })
    {
        engine.prepareToPlay (48000.0, 64);
        installAtOnce (44100.0);
        auto audio = audioRunning ? std::make_unique<AudioThread> (engine) : nullptr;

        if (audio != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); }));
        }

        engine.loadModelData ({}, {}, false, -1.0);

        EXPECT_EQ (installedModel (engine) == nullptr, ! audioRunning) << audioRunning;
        EXPECT_FALSE (engine.loading.load()) << audioRunning;
        ASSERT_TRUE (pumpUntil ([&] { return installedModel (engine) == nullptr; })) << audioRunning;

        EXPECT_FALSE (engine.hasModel.load());
        EXPECT_FALSE (engine.loadFailed.load());
        EXPECT_TRUE (engine.modelData.isEmpty());

        if (audio != nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return audio->lastPeak.load() == 0.0; })) << "silent";
        }
    }
}

TEST_F (EngineAsyncTest, ACancelledBackgroundLoadIsNeverInstalled)
{
    installAtOnce (44100.0);
    const auto* previous = installedModel (engine);
    const auto cancelledBytes = modelBytes (96000.0);

    engine.loadModelData (cancelledBytes, "cancelled", false, -1.0);
    engine.cancelPendingLoads();

    EXPECT_FALSE (engine.loading.load());
    EXPECT_FALSE (engine.loadFailed.load());
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.isPreparationBusy(); }));
    settle (50);

    EXPECT_EQ (installedModel (engine), previous);
    EXPECT_EQ (engine.modelData, cancelledBytes);
    EXPECT_TRUE (engine.hasModel.load());
}

TEST_F (EngineAsyncTest, RestoringStateWhileAudioRunsSwapsTheModelInWithFades)
{
    Engine source;
    source.loadModelData (modelBytes (88200.0), "restored", true, -1.0);
    juce::MemoryBlock state;
    source.getState (state);

    AudioThread audio (engine);
    ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); }));
    engine.setState (state.getData(), static_cast<int> (state.getSize()), true);

    EXPECT_TRUE (engine.loading.load());
    ASSERT_TRUE (pumpUntil ([&] { return settled(); }));
    EXPECT_EQ (installedModelRate (engine), 88200.0);
    EXPECT_EQ (engine.modelName, "restored");
}

// A faded swap is waiting for its fade-out (audio keeps running, but in blocks of 0
// samples the fade never moves) when a rig loader installs a newer model directly. The
// swap is stale from then on: it must not install its older model over the newer one,
// and the newer one must play at full gain.
TEST_F (EngineAsyncTest, ADirectInstallStopsAFadedSwapThatIsAlreadyRunning)
{
    installAtOnce (48000.0);
    ASSERT_GT (playBlocks(), fullGainPeak);

    engine.loadModelData (modelBytes (44100.0), "older", false, -1.0);

    // The fade-out has begun once a block comes back attenuated; it then waits for more
    // audio than one block.
    ASSERT_TRUE (pumpWithFrozenAudioUntil ([&] { return playBlocks() < fullGainPeak; }));

    const auto newerBytes = modelBytes (48000.0);
    auto newer = buildFor (engine, newerBytes);
    const auto* newerModel = newer.get();
    std::thread rigLoader ([&] { engine.acceptLoadedModel (newerBytes, "newer", newer, -1.0); });
    rigLoader.join();

    EXPECT_EQ (installedModel (engine), newerModel);

    // Let the stale swap run to its end: play real blocks until it is gone.
    ASSERT_TRUE (pumpUntil ([&] {
        playBlocks();
        return settled();
    }));
    settle (100);

    EXPECT_EQ (installedModel (engine), newerModel);
    EXPECT_GT (playBlocks(), fullGainPeak) << "full gain";
    EXPECT_TRUE (engine.hasModel.load());
    EXPECT_FALSE (engine.loadFailed.load());
    EXPECT_FALSE (engine.loading.load());
    const auto rates = ratesSeenPlaying();
    EXPECT_EQ (std::count (rates.begin(), rates.end(), 44100.0), 0) << "the older model never played";
}

// The preparation thread has finished a load and posted its faded swap to the message
// thread, but the message thread has not run it yet when a newer request supersedes it.
// When the stale swap comes to run, it must leave the slot alone: neither empty it nor
// install its model.
TEST_F (EngineAsyncTest, ASwapPostedBeforeANewerRequestLeavesTheSlotAloneWhenItRuns)
{
    struct Case
    {
        const char* what;
        std::function<void (Engine&)> supersede;
        double expectedRate;
        bool expectedHasModel;
        bool loadingEnds; // a release leaves the flags to the rig, which clears the slot next
    };
    const Case cases[] {
        { "a direct install",
          [] (Engine& e) {
              auto model = buildFor (e, modelBytes (96000.0));
              e.acceptLoadedModel (modelBytes (96000.0), "direct", model, -1.0);
          },
          96000.0, true, true },
        { "a cancel", [] (Engine& e) { e.cancelPendingLoads(); }, 48000.0, true, true },
        { "a newer load that fails", [] (Engine& e) { e.loadModelData (brokenBytes(), "broken", false, -1.0); },
          48000.0, false, true },
        { "a release", [] (Engine& e) { e.releaseResources(); }, 48000.0, true, false },
    };

    for (const auto& c : cases)
    {
        engine.prepareToPlay (48000.0, 64);
        installAtOnce (48000.0);

        engine.loadModelData (modelBytes (44100.0), "stale", false, -1.0);
        ASSERT_TRUE (waitUntil ([&] { return ! engine.isPreparationBusy(); })) << c.what; // swap posted, not run

        c.supersede (engine);
        ASSERT_TRUE (pumpUntil ([&] { return ! engine.isPreparationBusy(); })) << c.what;
        settle (100);

        EXPECT_EQ (installedModelRate (engine), c.expectedRate) << c.what;
        EXPECT_EQ (engine.hasModel.load(), c.expectedHasModel) << c.what;
        if (c.loadingEnds)
        {
            EXPECT_FALSE (engine.loading.load()) << c.what;
        }

        EXPECT_GT (playBlocks (10), convertedPeak) << c.what << ": still playing, neither emptied nor faded out";
    }
}

} // namespace
