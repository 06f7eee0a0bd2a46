// The processor across threads: the outgoing rig of a cross-fade renders on the real-time
// worker unless the host's workgroup leaves no room for it, both ways sound the same, the
// audio thread never allocates or opens a file, and asset changes, restores and saves
// from the message thread and a host thread run against a live audio thread (meant for
// the ThreadSanitizer build too).

#include "PluginTestFixture.h"

#include "realtime/RealtimeGuard.h"
#include "rig/EngineStateTree.h"
#include "rig/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace plugintest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;

// CPU time a thread has used, in nanoseconds.
std::int64_t cpuTimeNanoseconds (juce::Thread& thread)
{
    clockid_t clock;

    if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0)
        return -1;

    timespec time {};
    clock_gettime (clock, &time);
    return (std::int64_t) time.tv_sec * 1000000000 + time.tv_nsec;
}

class CrossfadeRendering : public PluginTest
{
protected:
    CrossfadeRendering() : PluginTest (0) {}

    struct Run
    {
        std::vector<float> output;
        std::int64_t workerCpuNanoseconds = -1;
        int usableWorkers = 0;
        realtime::Violations audioThread;
        // The most locks one block took, outside fades and during them.
        size_t mostLocksOutsideFades = 0, mostLocksWhileFading = 0;
        int fadeEnds = 0;
    };

    // One asset change, timed so that every run arms and ends its fade at the same block:
    // messages run only while no audio is processed (the transition then cannot move past
    // "ready, waiting for a block"), and the fade ends while no messages run.
    Run driveOneChange (int configuredWorkers, int workgroupThreads)
    {
        juce::Thread* worker = nullptr;
        makeProcessor ({ configuredWorkers, [&worker] (juce::Thread& thread, const juce::Thread::RealtimeOptions&) {
                            worker = &thread;
                            return thread.startThread();
                        } });
        prepare();

        if (workgroupThreads > 0)
            processor->audioWorkgroupContextChanged (Karvo::Pelorin::Trellis::AudioWorkgroup::makeSystemWorkgroup (workgroupThreads));

        // A model with some weight, so that the outgoing rig's work shows on the worker.
        EXPECT_TRUE (loadDirectly (Rig::amp, delayModel (0)));

        output.clear();
        inputPosition = 0;
        Run run;
        processBlockHook = [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
            const bool finishedBefore = processor->getCrossfader().getState() == State::finished;
            const bool fading = processor->getCrossfader().isActive();
            realtime::RealtimeGuard guard;
            processor->processBlock (buffer, midi);
            const auto v = guard.violations();
            run.audioThread.fileOpens += v.fileOpens;
            run.audioThread.allocations += v.allocations;

            // The block that ends the fade is guarded like any other: it only marks the end.
            if (! finishedBefore && processor->getCrossfader().getState() == State::finished)
                ++run.fadeEnds;

            auto& most = fading ? run.mostLocksWhileFading : run.mostLocksOutsideFades;
            most = std::max (most, v.locks);
        };
        const auto guarded = [&] { processOneBlock(); };

        for (int n = 0; n < 10; ++n)
            guarded();

        adapter (Rig::amp).loadModelData (delayModel (200), "y", Access::notSlimmable);

        // Seen ready (the adapters' pending mark is gone); one block must pass before the fade.
        EXPECT_TRUE (pumpUntil ([&] {
            return processor->getTransitionPhase() == 3 && rig (1).isFullyLoaded() && ! adapter (Rig::amp).isLoading();
        }));
        guarded();
        EXPECT_TRUE (pumpUntil ([&] { return processor->isCrossfadeRunning(); }));

        const auto cpuBefore = worker != nullptr ? cpuTimeNanoseconds (*worker) : 0;
        run.usableWorkers = processor->getGraphExecutor().getUsableWorkerCount();

        for (int guard = 0; guard < 500 && processor->getCrossfader().getState() != State::finished; ++guard)
            guarded();

        if (worker != nullptr)
            run.workerCpuNanoseconds = cpuTimeNanoseconds (*worker) - cpuBefore;

        // The transition timer sees the end and makes the new rig the playing one.
        EXPECT_TRUE (pumpUntil ([&] { return processor->getActiveRigIndex() == 1; }));

        for (int n = 0; n < 10; ++n)
            guarded();

        run.output = output;
        processBlockHook = nullptr;
        return run;
    }
};

TEST_F (CrossfadeRendering, theOutgoingRigRendersOnTheWorkerAndInlineRenderingSoundsTheSame)
{
    const auto onWorker = driveOneChange (1, 0);
    const auto cappedByWorkgroup = driveOneChange (1, 1);
    const auto singleCore = driveOneChange (0, 0);

    EXPECT_EQ (onWorker.usableWorkers, 1);
    EXPECT_EQ (cappedByWorkgroup.usableWorkers, 0);
    EXPECT_EQ (singleCore.usableWorkers, 0);

    // The worker did the outgoing rig's work during the fade; capped, it slept throughout.
    EXPECT_GT (onWorker.workerCpuNanoseconds, 0);
    EXPECT_LT (cappedByWorkgroup.workerCpuNanoseconds, onWorker.workerCpuNanoseconds / 4 + 1);

    ASSERT_EQ (onWorker.output.size(), cappedByWorkgroup.output.size());
    ASSERT_EQ (onWorker.output.size(), singleCore.output.size());

    for (size_t n = 0; n < onWorker.output.size(); ++n)
    {
        ASSERT_EQ (onWorker.output[n], cappedByWorkgroup.output[n]) << "sample " << n;
        ASSERT_EQ (onWorker.output[n], singleCore.output[n]) << "sample " << n;
    }

    // The audio thread's only lock is the worker's wake-up, once per faded block.
    EXPECT_EQ (onWorker.mostLocksWhileFading, 1u);
    EXPECT_EQ (cappedByWorkgroup.mostLocksWhileFading, 0u);
    EXPECT_EQ (singleCore.mostLocksWhileFading, 0u);

    for (const auto* run : { &onWorker, &cappedByWorkgroup, &singleCore })
    {
        EXPECT_EQ (run->mostLocksOutsideFades, 0u);
        EXPECT_EQ (run->fadeEnds, 1);
        EXPECT_EQ (run->audioThread.allocations, 0u);
        EXPECT_EQ (run->audioThread.fileOpens, 0u);
    }
}

//==============================================================================
// A live audio thread against the message thread and a host thread.
class LiveAudio : public PluginTest
{
protected:
    void startAudio()
    {
        running.store (true);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (1, blockSize);
            juce::MidiBuffer midi;
            juce::int64 position = 0;

            while (running.load())
            {
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (0, i, (float) (0.3 * std::sin (rigtest::twoPi * 220.0 * (double) position++ / sampleRate)));

                {
                    realtime::RealtimeGuard guard;
                    processor->processBlock (buffer, midi);
                    const auto v = guard.violations();
                    fileOpens.fetch_add (v.fileOpens);
                    allocations.fetch_add (v.allocations);
                }

                blocksProcessed.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::microseconds (700));
            }
        });
    }

    void stopAudio()
    {
        running.store (false);

        if (audio.joinable())
            audio.join();
    }

    ~LiveAudio() override { stopAudio(); }

    bool idleAndLoaded()
    {
        return isIdle() && activeRig().isFullyLoaded() && inactiveRig().isFullyLoaded();
    }

    std::thread audio;
    std::atomic<bool> running { false };
    std::atomic<size_t> allocations { 0 }, fileOpens { 0 }, blocksProcessed { 0 };
};

TEST_F (LiveAudio, assetChangesRestoresAndSavesRaceAgainstTheAudioThread)
{
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
    startAudio();
    ASSERT_TRUE (pumpUntil ([&] { return blocksProcessed.load() > 5; }));

    // Each change is seen to start (a transition of its own) and then to run to its end.
    auto transitionBefore = processor->getLastStartedTransitionId();
    const auto settled = [&] {
        const bool ended = pumpUntil (
            [&] { return processor->getLastStartedTransitionId() != transitionBefore && idleAndLoaded(); }, 10000);
        transitionBefore = processor->getLastStartedTransitionId();
        return ended;
    };

    // Each change fades in while the audio thread plays: loads, an impulse response, a
    // `lite` rebuild, and a model that fails and rolls back.
    adapter (Rig::amp).loadModelData (delayModel (120), "a", Access::notSlimmable);
    setParameter (ids::out, -2.0f);
    ASSERT_TRUE (settled());
    processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav (1), "ir", {});
    ASSERT_TRUE (settled());
    adapter (Rig::pedal).loadModelData (delayModel (7), "p", Access::notSlimmable);
    ASSERT_TRUE (settled());
    setParameter (ids::lite, 1.0f);
    ASSERT_TRUE (settled());
    adapter (Rig::cab).loadModelData (juce::MemoryBlock ("broken", 6), "broken", Access::notSlimmable);
    ASSERT_TRUE (settled());
    EXPECT_EQ (alerts.size(), 1u);

    // The host saves and restores from its own thread while a change is under way and the
    // editor reads its meters. A restore may supersede the change: it is made again below.
    adapter (Rig::amp).loadModelData (delayModel (90), "b", Access::notSlimmable);
    std::atomic<bool> hostDone { false };
    std::thread host ([&] {
        for (int n = 0; n < 3; ++n)
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            processor->setStateInformation (block.getData(), (int) block.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
        }

        hostDone.store (true);
    });

    while (! hostDone.load())
    {
        processor->takeOutputMeterSnapshot();
        processor->takeInputMeterSnapshot();
        pumpFor (2);
    }

    host.join();
    ASSERT_TRUE (settled());

    const auto last = delayModel (60);
    adapter (Rig::amp).loadModelData (last, "last", Access::notSlimmable);
    ASSERT_TRUE (pumpUntil ([&] { return idleAndLoaded() && modelIn (activeRig(), Rig::amp) == last; }, 10000));
    stopAudio();

    EXPECT_FLOAT_EQ (parameterValue (ids::out), -2.0f);
    EXPECT_EQ (modelIn (activeRig(), Rig::pedal), delayModel (7));
    EXPECT_FALSE (activeRig().getModelAccess (Rig::cab).hasModel());
    EXPECT_TRUE (activeRig().getCabImpulseAccess().hasImpulseResponse());
    EXPECT_EQ (processor->getLatencySamples(), activeRig().getLatencySamples());
    EXPECT_EQ (alerts.size(), 1u);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (fileOpens.load(), 0u);
}

//==============================================================================
// The host's own thread restores, releases and prepares while the message thread runs.
class HostThreadCalls : public PluginTest
{
protected:
    // A 44.1 kHz model (its latency follows the host rate) that delays by `delay` of its samples.
    static juce::MemoryBlock restoredModel (int delay)
    {
        return loadertest::bytesOf (loadertest::identityLikeModel (44100.0, delay));
    }

    // The saved state with its amp model replaced, in the host's binary envelope.
    juce::MemoryBlock stateHolding (const juce::ValueTree& saved, const juce::MemoryBlock& model)
    {
        auto state = saved.createCopy();
        state.removeChild (state.getChildWithName ("extdsp_NeuralAmpLoader"), nullptr);
        juce::ValueTree node ("extdsp_NeuralAmpLoader");
        node.setProperty ("data", juce::var (Karvo::Pelorin::EngineStateTree::writeEngineState (model, "restored", false, -1.0)), nullptr);
        state.appendChild (node, nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
        return block;
    }
};

TEST_F (HostThreadCalls, restoreReleaseAndPrepareInEveryOrderEndWithTheLastRestoresAssetsLatencyAndLevel)
{
    enum Call { restore, release, prepareAgain };
    struct Settings
    {
        double rate;
        int size;
    };

    const Settings settings[] = { { 96000.0, 256 }, { 44100.0, 128 }, { 48000.0, 512 } };
    const Settings finalSettings { 96000.0, 128 };

    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, restoredModel (3)));
    runAudio();
    const auto saved = savedState();

    std::vector<std::array<Call, 3>> orders;
    std::array<Call, 3> order { restore, release, prepareAgain };

    do
        orders.push_back (order);
    while (std::next_permutation (order.begin(), order.end()));

    juce::MemoryBlock lastModel;
    std::atomic<bool> hostDone { false };

    std::thread host ([&] {
        juce::Random random (24);
        juce::MidiBuffer midi;
        bool prepared = true;
        int preparedSize = blockSize;
        int restores = 0, preparations = 0;

        // While prepared, the host's thread is also its audio thread.
        const auto playSome = [&] {
            juce::AudioBuffer<float> buffer (1, preparedSize);

            for (int n = random.nextInt (4); --n >= 0;)
            {
                for (int i = 0; i < preparedSize; ++i)
                    buffer.setSample (0, i, (float) (0.3 * std::sin (0.05 * i)));

                processor->processBlock (buffer, midi);
            }
        };

        for (int round = 0; round < 3; ++round)
        {
            for (const auto& calls : orders)
            {
                for (const auto call : calls)
                {
                    if (call == restore)
                    {
                        lastModel = restoredModel (10 + 7 * (restores++ % 5));
                        const auto block = stateHolding (saved, lastModel);
                        processor->setStateInformation (block.getData(), (int) block.getSize());
                    }
                    else if (call == release)
                    {
                        processor->releaseResources();
                        prepared = false;
                    }
                    else
                    {
                        const auto& next = settings[(size_t) (preparations++ % std::size (settings))];
                        processor->prepareToPlay (next.rate, next.size);
                        prepared = true;
                        preparedSize = next.size;
                    }

                    if (prepared)
                        playSome();

                    std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (5001)));
                }
            }
        }

        processor->prepareToPlay (finalSettings.rate, finalSettings.size);
        hostDone.store (true);
    });

    while (! hostDone.load())
        pumpFor (1);

    host.join();

    // Once the loads have finished (the test's thread plays the audio now).
    ASSERT_TRUE (settle());
    ASSERT_TRUE (waitUntilLatencyReported()); // a latency report waits for 150 ms without offset changes
    ASSERT_TRUE (settle());

    EXPECT_EQ (modelIn (activeRig(), Rig::amp), lastModel);
    EXPECT_EQ (savedModelBytes (savedState(), "extdsp_NeuralAmpLoader"), lastModel);
    EXPECT_TRUE (alerts.empty());

    // The latency a processor prepared at the final settings reports for that state.
    int expectedLatency = 0;
    {
        PluginProcessor reference (plugintest::ordinaryThreads (1));
        reference.prepareToPlay (finalSettings.rate, finalSettings.size);
        const auto block = stateHolding (saved, lastModel);
        reference.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (pumpUntil ([&] { return reference.getRig (0).isFullyLoaded() && modelIn (reference.getRig (0), Rig::amp) == lastModel; }));
        ASSERT_TRUE (waitUntilLatencyReported (reference));
        expectedLatency = reference.getLatencySamples();
        reference.releaseResources();
    }

    EXPECT_GT (expectedLatency, 0);
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency);
    EXPECT_EQ (activeRig().getLatencySamples(), expectedLatency);

    // A sine comes back at its level once the latency has passed.
    std::vector<double> sine (24000);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = 0.4 * std::sin (rigtest::twoPi * 440.0 * (double) n / finalSettings.rate);

    const auto out = renderThrough (*processor, sine, finalSettings.size);
    double outEnergy = 0.0, inEnergy = 0.0;

    for (size_t n = 12000; n < out.size(); ++n)
    {
        outEnergy += out[n] * out[n];
        inEnergy += sine[n] * sine[n];
    }

    EXPECT_NEAR (std::sqrt (outEnergy / inEnergy), 1.0, 0.02);
}

} // namespace
} // namespace plugintest
