#pragma once

// A host's audio thread: processes noise through a prepared instance, block after block,
// until it is destroyed, while the test's main thread plays the host's message thread
// (state, parameters, editor). It counts the blocks and the output samples that were not
// finite numbers.

#include "HostedPlugin.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace hosttest
{

class BackgroundAudio
{
public:
    // Starts processing at once, in the precision the instance was prepared for.
    BackgroundAudio (Instance& instance, int blockSize, double amplitude = 0.3);

    // Stops and joins the audio thread.
    ~BackgroundAudio();

    std::uint64_t blocksProcessed() const noexcept { return blocks.load(); }
    std::uint64_t nonFiniteSamples() const noexcept { return nonFinite.load(); }

    // Runs the message loop until at least `count` more blocks have been processed.
    void waitForBlocks (std::uint64_t count);

private:
    template <typename Sample>
    void run();

    Instance& instance;
    const int blockSize;
    const double amplitude;
    std::atomic<bool> stopRequested { false };
    std::atomic<std::uint64_t> blocks { 0 };
    std::atomic<std::uint64_t> nonFinite { 0 };
    std::thread thread;
};

} // namespace hosttest
