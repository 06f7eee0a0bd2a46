#pragma once

// A small object type for the loader-thread and hand-over tests, with an adapter, and a
// ledger that records where and when such objects die.
//
// Each object fills every channel of a block with its level, so the output shows which
// object played and at what fade gain. Its process writes a plain field that its destructor
// reads: under ThreadSanitizer that pair checks that the hand-over orders every destruction
// after the audio thread's last use of the object.

#include "WaitUntil.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace loadertest
{

class ObjectLedger
{
public:
    std::atomic<int> created { 0 };
    std::atomic<int> destroyed { 0 };
    std::atomic<int> destroyedOnAudioThread { 0 };
    std::atomic<int> deadObjectsProcessed { 0 };
    std::atomic<long long> samplesProcessedByDestroyed { 0 };
    std::atomic<std::thread::id> audioThread {};

    void recordDestruction (int id)
    {
        const auto thread = std::this_thread::get_id();

        if (thread == audioThread.load())
            ++destroyedOnAudioThread;

        const std::lock_guard<std::mutex> lock (mutex);
        destructions.push_back ({ id, thread });
        ++destroyed;
    }

    struct Destruction
    {
        int id;
        std::thread::id thread;
    };

    std::vector<Destruction> destructionsSoFar() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return destructions;
    }

    // The thread that destroyed object `id`, or a default id when it is alive.
    std::thread::id destroyerOf (int id) const
    {
        for (const auto& destruction : destructionsSoFar())
            if (destruction.id == id)
                return destruction.thread;

        return {};
    }

    bool isDestroyed (int id) const { return destroyerOf (id) != std::thread::id(); }

private:
    mutable std::mutex mutex;
    std::vector<Destruction> destructions;
};

class TrackedObject
{
public:
    TrackedObject (ObjectLedger& objectLedger, int objectId, double outputLevel = 1.0, bool playable = true)
        : ledger (objectLedger), id (objectId), level (outputLevel), hasModel (playable)
    {
        ++ledger.created;
    }

    ~TrackedObject()
    {
        ledger.samplesProcessedByDestroyed += samplesProcessed;
        liveMark = 0;
        ledger.recordDestruction (id);
    }

    void prepare (double sampleRate, int blockSize)
    {
        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;
        ++prepareCalls;
    }

    void process (juce::AudioBuffer<double>& buffer) noexcept
    {
        if (liveMark != liveValue)
            ++ledger.deadObjectsProcessed;

        denormalsWereFlushed = juce::FloatVectorOperations::areDenormalsDisabled();
        samplesProcessed += buffer.getNumSamples();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, buffer.getNumSamples());

        // Lets a test keep the audio thread inside this object.
        if (stall != nullptr)
            while (stall->load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ObjectLedger& ledger;
    const int id;
    const double level;
    const bool hasModel;
    std::atomic<bool>* stall = nullptr;

    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int prepareCalls = 0;
    bool denormalsWereFlushed = false;

private:
    static constexpr int liveValue = 0x5eed;
    int liveMark = liveValue;
    long long samplesProcessed = 0;
};

struct TrackedObjectAdapter
{
    static void prepare (TrackedObject& object, double sampleRate, int blockSize)
    {
        object.prepare (sampleRate, blockSize);
    }

    static void process (TrackedObject& object, juce::AudioBuffer<double>& buffer) noexcept
    {
        object.process (buffer);
    }

    static bool holdsModel (const TrackedObject& object) noexcept { return object.hasModel; }
};

} // namespace loadertest
