// The model slot engine under load: an audio thread plays the slot while a rig loader
// installs models directly, a restoring thread restores state and moves the latency
// offset, and the message thread loads, cancels and clears. Built with ThreadSanitizer
// this is the race check of the engine; in every build it checks that the audio thread
// allocates, locks and frees nothing, and that the slot ends up playing the last request.

#include "EngineTestSupport.h"
#include "MessageLoopTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace
{
using namespace loadertest;
using loadertest::MessageLoopTest;

constexpr auto runTime = std::chrono::milliseconds (1200);

class EngineStressTest : public MessageLoopTest
{
protected:
    // Host-rate, converted and low-rate models (the last grows the delay line), and bytes
    // that fail.
    const std::vector<juce::MemoryBlock> choices { modelBytes (48000.0), modelBytes (44100.0), modelBytes (22050.0),
                                                   modelBytes (96000.0), brokenBytes() };
};

TEST_F (EngineStressTest, AudioPlaysThroughLoadsClearsAndRestoresOnOtherThreads)
{
    StateLog log;
    Engine engine;
    log.attach (engine);
    engine.prepareToPlay (48000.0, 128);

    juce::MemoryBlock savedState;
    {
        Engine source;
        source.loadModelData (modelBytes (88200.0), "saved", true, -1.0);
        source.getState (savedState);
    }

    AudioThread audio (engine, 128);
    ASSERT_TRUE (pumpUntil ([&] { return engine.audioObject.isAudioAlive(); }));

    std::atomic<bool> stop { false };
    std::atomic<int> directInstalls { 0 }, restores { 0 };

    std::thread rigLoader ([&] {
        std::mt19937 random (1);
        while (! stop.load())
        {
            const auto& bytes = choices[random() % choices.size()];
            auto model = buildFor (engine, bytes);

            if (random() % 4 == 0)
            {
                std::unique_ptr<ResamplingNamDSP> none;
                engine.acceptLoadedModel ({}, {}, none, -1.0);
            }
            else
            {
                engine.acceptLoadedModel (bytes, "rig", model, -1.0);
            }

            ++directInstalls;
            std::this_thread::sleep_for (std::chrono::milliseconds (random() % 8));
        }
    });

    std::thread restorer ([&] {
        std::mt19937 random (2);
        while (! stop.load())
        {
            engine.setState (savedState.getData(), static_cast<int> (savedState.getSize()), random() % 2 == 0);
            engine.pdcOffsetSamples = static_cast<int> (random() % 70000) - 1000;
            engine.updateLatencyCompensation();
            juce::MemoryBlock state;
            engine.getState (state);
            (void) engine.getLatencySamples();
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (random() % 10));
        }
    });

    std::mt19937 random (3);
    const auto end = std::chrono::steady_clock::now() + runTime;

    while (std::chrono::steady_clock::now() < end)
    {
        switch (random() % 5)
        {
            case 0: engine.cancelPendingLoads(); break;
            case 1: engine.loadModelData ({}, {}, false, -1.0); break;
            default: engine.loadModelData (choices[random() % choices.size()], "message", random() % 2 == 0, -1.0); break;
        }

        pumpFor (static_cast<int> (random() % 6));
    }

    stop = true;
    rigLoader.join();
    restorer.join();

    // The last request wins, whatever was still on its way.
    engine.pdcOffsetSamples = 0;
    engine.loadModelData (modelBytes (44100.0), "last", false, -1.0);
    ASSERT_TRUE (pumpUntil ([&] { return ! engine.loading.load() && ! engine.isPreparationBusy(); }));
    settle (100);

    EXPECT_EQ (installedModelRate (engine), 44100.0);
    EXPECT_TRUE (engine.hasModel.load());
    EXPECT_FALSE (engine.loadFailed.load());
    EXPECT_EQ (engine.modelName, "last");
    EXPECT_TRUE (pumpUntil ([&] { return audio.lastPeak.load() > 0.3; })) << "playing, faded in";

    EXPECT_GT (directInstalls.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (audio.blocksPlayed.load(), 100);
    EXPECT_EQ (audio.violations.load(), 0u);
    EXPECT_EQ (audio.frees.load(), 0u);
}

} // namespace
