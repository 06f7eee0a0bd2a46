#include "tuner/Processor.h"

#include "ResultPolling.h"
#include "ToneFeeder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using Karvo::Tuner::Processor;
using Result = Processor::Result;
using tunertest::ToneFeeder;
using tunertest::ToneGenerator;
using tunertest::waitForResult;
using tunertest::Waveform;
using namespace std::chrono_literals;

// Stands in for a rig as far as its detector goes: rig A owns the detector and prepares
// and releases it with itself; rig B borrows rig A's detector, feeds it and never
// prepares, starts, stops or frees it.
class RigFeeder
{
public:
    RigFeeder (Processor& detector, bool ownsDetectorThread) : tuner (detector), ownsTunerThread (ownsDetectorThread) {}

    void prepareToPlay (int blockSize, double sampleRate)
    {
        if (ownsTunerThread)
            tuner.prepare (sampleRate, blockSize);
    }

    void releaseResources()
    {
        if (ownsTunerThread)
            tuner.stop();
    }

    void processBlock (const double* samples, int numSamples, bool feedTuner)
    {
        if (feedTuner)
            tuner.pushInput (samples, numSamples);
    }

private:
    Processor& tuner;
    const bool ownsTunerThread;
};

// The host's audio thread between a prepare and a release: plays blocks of a tone
// through the active rig and now and then switches rigs with a short cross-fade, in
// which a worker thread renders the outgoing rig (feeding the detector) while the audio
// thread renders the incoming one (not feeding it).
class AudioSession
{
public:
    AudioSession (RigFeeder& a, RigFeeder& b, double sampleRate, int blockSize)
        : rigs { &a, &b }, generator (sampleRate, 110.0, Waveform::guitar, 0.01), block (static_cast<size_t> (blockSize))
    {
        thread = std::thread ([this] { play(); });
    }

    ~AudioSession() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

private:
    void renderBlock (int rigIndex, bool feedTuner)
    {
        generator.fill (block.data(), static_cast<int> (block.size()));
        rigs[rigIndex]->processBlock (block.data(), static_cast<int> (block.size()), feedTuner);
    }

    void play()
    {
        int active = 0;

        for (int blockIndex = 0; running.load(); ++blockIndex)
        {
            if (blockIndex % 16 == 15)
            {
                const int incoming = 1 - active;
                std::thread worker ([this, active] {
                    for (int i = 0; i < 4; ++i)
                        renderBlock (active, true);
                });
                std::vector<double> incomingBlock (block.size(), 0.0);
                for (int i = 0; i < 4; ++i)
                    rigs[incoming]->processBlock (incomingBlock.data(), static_cast<int> (incomingBlock.size()), false);
                worker.join();
                active = incoming;
            }

            renderBlock (active, true);

            if (blockIndex % 4 == 3)
                std::this_thread::sleep_for (1ms);
        }
    }

    RigFeeder* rigs[2];
    ToneGenerator generator;
    std::vector<double> block;
    std::atomic<bool> running { true };
    std::thread thread;
};

struct Configuration
{
    double sampleRate;
    int blockSize;
};

// Each change of rate or block size makes the next prepare size the buffers again.
constexpr Configuration configurations[] = {
    { 48000.0, 512 }, { 44100.0, 64 }, { 96000.0, 2048 }, { 48000.0, 16384 }, { 88200.0, 1024 }, { 44100.0, 128 },
};

juce::ValueTree stateWithReference (double reference)
{
    juce::ValueTree state ("PluginState");
    juce::ValueTree tuner (Processor::stateType);
    tuner.setProperty (Processor::referenceProperty, reference, nullptr);
    state.appendChild (tuner, nullptr);
    return state;
}

TEST (SharedDetector, twoRigsPreparedAndReleasedOverAndOverFeedOneDetectorSafely)
{
    Processor tuner;
    RigFeeder rigA (tuner, true);
    RigFeeder rigB (tuner, false);

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        SCOPED_TRACE (testing::Message() << "cycle " << cycle);
        const auto& configuration = configurations[cycle % std::size (configurations)];

        // The tuner may already be open when the host prepares.
        if (cycle % 3 == 0)
            tuner.setActive (true);

        rigA.prepareToPlay (configuration.blockSize, configuration.sampleRate);
        rigB.prepareToPlay (configuration.blockSize, configuration.sampleRate);
        if (cycle % 4 == 1) // a second prepare with the thread running restarts it
            rigA.prepareToPlay (configuration.blockSize * 2, configuration.sampleRate);
        ASSERT_TRUE (tuner.isThreadRunning());

        {
            AudioSession session (rigA, rigB, configuration.sampleRate, configuration.blockSize);

            // The panel opens and closes, reads the result and the state is restored,
            // all while the audio runs.
            for (int step = 0; step < 8; ++step)
            {
                tuner.setActive (step % 3 != 2);
                std::this_thread::sleep_for (std::chrono::milliseconds (step % 2 == 0 ? 1 : 12));
                tuner.getLatestResult();
                if (step == 4)
                    tuner.readState (stateWithReference (430.0 + cycle));
            }
        }

        rigB.releaseResources();
        rigA.releaseResources();
        EXPECT_FALSE (tuner.isThreadRunning());
    }

    // After all of it the detector still reads a tone that reaches it through rig B.
    rigA.prepareToPlay (512, 48000.0);
    rigB.prepareToPlay (512, 48000.0);
    tuner.setActive (true);
    ToneFeeder feeder ([&rigB] (const double* samples, int count) { rigB.processBlock (samples, count, true); }, 48000.0, 110.0);
    feeder.start();

    const auto result = waitForResult (tuner, [] (const Result& r) { return r.hasPitch && r.midiNote == 45; });
    feeder.stop();
    EXPECT_TRUE (result.has_value());

    rigB.releaseResources();
    rigA.releaseResources();
}

TEST (SharedDetector, destroyingAPreparedDetectorStopsItsThreadFirst)
{
    for (int i = 0; i < 5; ++i)
    {
        auto tuner = std::make_unique<Processor>();
        tuner->prepare (48000.0, 512);
        tuner->setActive (true);

        ToneGenerator generator (48000.0, 110.0, Waveform::sine);
        tuner->pushInput (generator.block (8192).data(), 8192);
        std::this_thread::sleep_for (std::chrono::milliseconds (i * 3));

        tuner.reset();
    }
}

} // namespace
