#pragma once

// Fixtures for the model slot engine tests: small model files, a log of the engine's state
// callback, a stand-in for the rig's audio thread and a block of test signal.

#include "FreeCounter.h"
#include "models/LoaderTestModels.h"

#include "loader/Engine.h"
#include "loader/ModelLoader.h"

#include "realtime/RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace loadertest
{
using Karvo::NeuralAmpLoader::Engine;
using Karvo::NeuralAmpLoader::ResamplingNamDSP;

// A pass-through model file whose "sample_rate" is `modelRate`, which tells the models
// apart once they play.
inline juce::MemoryBlock modelBytes (double modelRate = 48000.0)
{
    return loadertest::bytesOf (loadertest::identityLikeModel (modelRate));
}

// Bytes that are no model at all.
inline juce::MemoryBlock brokenBytes()
{
    static const char text[] = "this is not a model";
    return juce::MemoryBlock (text, sizeof (text) - 1);
}

// A model built for the engine as a rig loader thread would build it.
inline std::unique_ptr<ResamplingNamDSP> buildFor (const Engine& engine, const juce::MemoryBlock& bytes)
{
    return Karvo::NeuralAmpLoader::loadResamplingNamDSP (engine, bytes, {}, -1.0);
}

// The model the slot plays, or null; compare it, never use it.
inline const ResamplingNamDSP* installedModel (Engine& engine)
{
    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    return engine.audioObject.getCurrentObject();
}

// The rate of the model the slot plays; 0 without one.
inline double installedModelRate (Engine& engine)
{
    const juce::ScopedLock lock (engine.audioObject.getObjectLock());
    const auto* model = engine.audioObject.getCurrentObject();
    return model != nullptr ? model->modelSampleRate : 0.0;
}

// Every call of the engine's state callback, with the model playing at that moment.
// Declare it before the engine it watches: the engine's threads call it until the engine
// has been destroyed.
class StateLog
{
public:
    struct Call
    {
        bool latencyChanged;
        bool loading;
        double installedRate;
    };

    void attach (Engine& engine)
    {
        engine.onStateChanged = [this, &engine] (bool latencyChanged) {
            const Call call { latencyChanged, engine.loading.load(), installedModelRate (engine) };
            const std::lock_guard<std::mutex> lock (mutex);
            calls.push_back (call);
        };
    }

    std::vector<Call> all() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return calls;
    }

    std::vector<bool> latencyArguments() const
    {
        std::vector<bool> arguments;
        for (const auto& call : all())
            arguments.push_back (call.latencyChanged);
        return arguments;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<Call> calls;
};

// A sine at a quarter of the sample rate, peak 0.5, starting at 0 (so the slot's DC
// blocker starts without a transient) and seamless across blocks whose length is a
// multiple of 4. At the host rate a pass-through slot returns it unchanged.
inline void fillTestSignal (juce::AudioBuffer<double>& buffer)
{
    static constexpr double cycle[] { 0.0, 0.5, 0.0, -0.5 };

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, cycle[i % 4]);
}

// The largest magnitude of channel 0 over the block's second half.
inline double settledPeak (const juce::AudioBuffer<double>& buffer)
{
    const int half = buffer.getNumSamples() / 2;
    return buffer.getMagnitude (0, half, buffer.getNumSamples() - half);
}

// Plays the slot as the rig's rendering does (the hand-over's process, then the dry
// delay) on its own thread until destroyed, counting what a block must never do. Blocks
// of 0 samples keep audio alive without moving a fade.
class AudioThread
{
public:
    explicit AudioThread (Engine& engineToPlay, int initialBlockSize = 64)
        : blockSize (initialBlockSize), engine (engineToPlay)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blockSize;
    std::atomic<long long> blocksPlayed { 0 };
    std::atomic<double> lastPeak { 0.0 };
    // What the blocks did that the audio thread must not: heap allocations, frees and
    // file opens anywhere, mutex locks in the dry delay. The hand-over's own locks are
    // counted apart: it signals its fade events from the audio thread when a fade ends.
    std::atomic<size_t> violations { 0 };
    std::atomic<size_t> frees { 0 };
    std::atomic<size_t> handOverLocks { 0 };

private:
    void run()
    {
        const int capacity = engine.hostBlockSize.load();
        juce::AudioBuffer<double> wet (2, capacity), dry (2, capacity);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            const int n = std::min (blockSize.load(), capacity);
            wet.setSize (2, n, false, false, true);
            dry.setSize (2, n, false, false, true);
            fillTestSignal (wet);
            fillTestSignal (dry);

            {
                const loadertest::FreeCounter freeCounter;
                realtime::Violations handOver, delay;

                {
                    const realtime::RealtimeGuard guard;
                    engine.audioObject.process (wet, midi);
                    handOver = guard.violations();
                }

                {
                    const realtime::RealtimeGuard guard;
                    engine.processLatencyDelay (dry);
                    delay = guard.violations();
                }

                violations += handOver.allocations + handOver.fileOpens + delay.allocations + delay.fileOpens + delay.locks;
                handOverLocks += handOver.locks;
                frees += freeCounter.releases();
            }

            if (n > 0)
                lastPeak = settledPeak (wet);

            ++blocksPlayed;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    Engine& engine;
    std::atomic<bool> stop { false };
    std::thread thread;
};

} // namespace loadertest
