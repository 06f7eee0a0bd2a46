// The rig across threads: the second rig feeds the first rig's tuner without ever driving
// it; processBlock of a fully loaded rig allocates nothing, takes no lock and opens no
// file; and assets change on the message thread while audio runs and the loaders build.
// Meant for the AddressSanitizer and ThreadSanitizer builds too.

#include "RigTestFixture.h"

#include "realtime/RealtimeGuard.h"
#include "rig/ParameterIds.h"

#include <atomic>
#include <random>
#include <thread>

namespace
{

using namespace rigtest;
namespace ids = Karvo::Pelorin::ParameterIds;

constexpr double fs = 48000.0;
constexpr int blockSize = 64;

// Runs blocks of a sine through a rig on a thread of its own, like an audio callback.
class AudioThread
{
public:
    AudioThread (Rig& rigToRun, bool feedTuner, double sineHz = 110.0)
        : rig (rigToRun), feed (feedTuner), frequency (sineHz), worker ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running.store (false);
        worker.join();
    }

    int blocks() const { return blockCount.load(); }

private:
    void run()
    {
        juce::AudioBuffer<double> buffer (1, blockSize);
        int position = 0;

        while (running.load())
        {
            for (int n = 0; n < blockSize; ++n, ++position)
                buffer.setSample (0, n, 0.4 * std::sin (twoPi * frequency * position / fs));

            rig.processBlock (buffer, feed);
            ++blockCount;

            // Roughly real time, so that the loaders and updaters see audio running.
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    }

    Rig& rig;
    const bool feed;
    const double frequency;
    std::atomic<bool> running { true };
    std::atomic<int> blockCount { 0 };
    std::thread worker;
};

class RigThreadedTest : public RigTest
{
};

TEST_F (RigThreadedTest, RigBFeedsRigAsTunerAndNeverDrivesIt)
{
    Rig rigB (host.parameters);
    rigB.useTunerOf (*rig);
    EXPECT_FALSE (rigB.ownsTuner());
    EXPECT_EQ (&rigB.getTuner(), &rig->getTuner());

    auto& tuner = rig->getTuner();
    tuner.setActive (true);

    for (int round = 0; round < 4; ++round)
    {
        rig->prepareToPlay (blockSize, fs);
        EXPECT_TRUE (tuner.isThreadRunning());

        // Preparing and releasing rig B leaves the tuner running.
        rigB.prepareToPlay (blockSize, fs);
        rigB.releaseResources();
        EXPECT_TRUE (tuner.isThreadRunning());
        rigB.prepareToPlay (blockSize, fs);
        EXPECT_TRUE (tuner.isThreadRunning());

        {
            // Only rig B plays and feeds; rig A's tuner hears it (another note each round,
            // since the last result outlives a release).
            const double note = 110.0 * std::pow (2.0, round * 5 / 12.0);
            AudioThread audio (rigB, true, note);
            ASSERT_TRUE (pumpUntil ([&] {
                const auto result = tuner.getLatestResult();
                return result.hasPitch && std::abs (result.frequencyHz - note) < 1.0;
            }, 5000)) << "round " << round;
        }

        rigB.releaseResources();
        EXPECT_TRUE (tuner.isThreadRunning());
        rig->releaseResources();
        EXPECT_FALSE (tuner.isThreadRunning());

        // Rig B neither restarts it nor touches it while released.
        rigB.prepareToPlay (blockSize, fs);
        EXPECT_FALSE (tuner.isThreadRunning());
        rigB.releaseResources();
    }

    tuner.setActive (false);
}

TEST_F (RigThreadedTest, AFullyLoadedRigProcessesWithoutAllocatingLockingOrOpeningFiles)
{
    prepare (blockSize, fs);
    ASSERT_TRUE (loadModel (Rig::pedal, identityModel (44100.0, 2)));
    ASSERT_TRUE (loadModel (Rig::amp, catalogueModel ("a2_8ch")));
    ASSERT_TRUE (loadModel (Rig::cab, identityModel (48000.0, 3)));
    ASSERT_TRUE (rig->getPedalImpulseAccess().loadImpulseResponseData (wavBytes ({ 0.5f, 0.3f, 0.1f }), "p", {}).success);
    ASSERT_TRUE (rig->getCabImpulseAccess().loadImpulseResponseData (unitImpulseResponse (5, 2048), "c", {}).success);
    ASSERT_TRUE (pumpUntil ([&] { return rig->isFullyLoaded(); }));
    settle (100);

    juce::AudioBuffer<double> block (1, blockSize);
    const auto signal = sine (220.0, fs, blockSize * 400, 0.3);

    const auto runBlocks = [&] (int first, int count) {
        for (int b = first; b < first + count; ++b)
        {
            for (int n = 0; n < blockSize; ++n)
                block.setSample (0, n, signal[(size_t) ((b * blockSize + n) % (int) signal.size())]);

            rig->processBlock (block, true);
        }
    };

    runBlocks (0, 20);

    // Parameter changes (from this thread, as a host's automation would) between blocks:
    // ramps, bypass cross-fades, the EQ's coefficient cross-fades.
    const std::pair<juce::String, float> changes[] = {
        { ids::in, 6.0f }, { ids::pedalMix, 40.0f }, { ids::namBypass, 1.0f }, { ids::postEqMid, 80.0f },
        { ids::irBypass, 1.0f }, { ids::mix, 50.0f }, { ids::gate, -50.0f }, { ids::power, 1.0f },
        { ids::power, 0.0f }, { ids::namBypass, 0.0f }, { ids::irGain, 6.0f }, { ids::out, -6.0f },
    };

    realtime::Violations seen;

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        host.set (changes[i].first, changes[i].second);
        realtime::RealtimeGuard guard;
        runBlocks (20 + (int) i * 25, 25);
        const auto v = guard.violations();
        seen.allocations += v.allocations;
        seen.locks += v.locks;
        seen.fileOpens += v.fileOpens;
    }

    EXPECT_EQ (seen.allocations, 0u);
    EXPECT_EQ (seen.locks, 0u);
    EXPECT_EQ (seen.fileOpens, 0u);

    for (const auto& [id, value] : changes)
        juce::ignoreUnused (value), host.set (id, id == ids::pedalMix || id == ids::mix ? 100.0f : (id == ids::gate ? -64.0f : 0.0f));
}

TEST_F (RigThreadedTest, AssetsChangeOnTheMessageThreadWhileAudioRunsAndLoadersBuild)
{
    prepare (blockSize, fs);
    const juce::MemoryBlock models[] = { identityModel (48000.0, 0), identityModel (44100.0, 1),
                                         identityModel (48000.0, 7), catalogueModel ("lstm_1x8") };
    const juce::MemoryBlock responses[] = { unitImpulseResponse (0), wavBytes ({ 0.2f, 0.5f, -0.3f, 0.1f }) };
    std::mt19937 random (1234);

    {
        AudioThread audio (*rig, true);
        const auto deadline = juce::Time::getMillisecondCounter() + 2500;
        int step = 0;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            const auto which = static_cast<Rig::ModelSlot> (random() % 3);
            const auto choice = random() % 9;

            switch (choice)
            {
                case 0:
                case 1:
                case 2: slot (which).loadModelData (models[random() % 4], "m" + juce::String (step), -2.0); break;
                case 3: slot (which).clearModel(); break;
                case 4: rig->getPedalImpulseAccess().loadImpulseResponseData (responses[random() % 2], "p", {}); break;
                case 5: rig->getCabImpulseAccess().clearImpulseResponse(); break;
                case 6: host.set (ids::ampPdcOffset, (float) (random() % 200)); break;
                case 7: host.set (ids::namBypass, (float) (random() % 2)); break;
                default:
                {
                    juce::ValueTree state ("PluginState");
                    rig->getState (state);
                    break;
                }
            }

            ++step;
            pumpFor (5);
        }

        EXPECT_GT (audio.blocks(), 100);
        ASSERT_TRUE (pumpUntil ([&] { return rig->isFullyLoaded(); }, 10000));
    }

    settle (300);
    host.set (ids::ampPdcOffset, 0.0f);
    host.set (ids::namBypass, 0.0f);
}

} // namespace
