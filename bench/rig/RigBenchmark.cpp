// Speed of one complete rig: pedal model ("a2_3ch"), amp model ("a2_8ch", the A2 shape
// with 8 channels) and a cab impulse response of 2048 samples, at 48 kHz in blocks of 64,
// through the whole chain (gate, slots, post-EQ, mixes, gains). Two lighter runs show where
// the time goes: the amp model alone, and the chain with empty slots.
//
// Counters: rtf = seconds of audio per second of processing (how many times faster than
// real time), core_share = the share of one core the rig takes to keep up in real time
// (1 / rtf), ns_per_sample.

#include "hosting/ParameterHost.h"
#include "bench/support/RigBenchAssets.h"
#include "models/Catalogue.h"
#include "rig/ParameterLayout.h"
#include "rig/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

using benchassets::catalogueBytes;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

using hosting::ParameterHost;

bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

enum Assets
{
    fullRigAssets,
    ampOnly,
    emptySlots
};

void completeRig (benchmark::State& state, Assets assets)
{
    ParameterHost host;
    Karvo::Pelorin::Processor rig (host.parameters);
    rig.prepareToPlay (blockSize, sampleRate);

    using Rig = Karvo::Pelorin::Processor;
    const bool pedalAndCab = assets == fullRigAssets;
    const bool amp = assets != emptySlots;

    if (pedalAndCab)
        rig.getModelAccess (Rig::pedal).loadModelData (catalogueBytes ("a2_3ch"), "pedal", -2.0);

    if (amp)
        rig.getModelAccess (Rig::amp).loadModelData (catalogueBytes ("a2_8ch"), "amp", -2.0);

    const bool loaded = (! pedalAndCab || rig.getCabImpulseAccess().loadImpulseResponseData (benchassets::cabResponse (7, sampleRate), "cab", {}).success)
                        && pumpUntil ([&] {
                               return (! pedalAndCab || rig.getModelAccess (Rig::pedal).hasModel())
                                   && (! amp || rig.getModelAccess (Rig::amp).hasModel()) && rig.isFullyLoaded();
                           });

    if (! loaded)
    {
        state.SkipWithError ("the rig's assets did not load");
        return;
    }

    juce::AudioBuffer<double> block (1, blockSize);
    double phase = 0.0;

    const auto fill = [&] {
        for (int n = 0; n < blockSize; ++n, phase += 0.0288)
            block.setSample (0, n, 0.3 * std::sin (phase));
    };

    // Settle the response's cross-fade and the ramps before timing.
    for (int b = 0; b < 2000; ++b)
    {
        fill();
        rig.processBlock (block, true);
    }

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        fill();
        rig.processBlock (block, true);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    benchassets::reportRealTimeFactor (state, seconds, static_cast<double> (state.iterations()) * blockSize, sampleRate);

    rig.releaseResources();
}

BENCHMARK_CAPTURE (completeRig, full, fullRigAssets)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK_CAPTURE (completeRig, amp_only, ampOnly)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK_CAPTURE (completeRig, empty_slots, emptySlots)->Unit (benchmark::kMicrosecond)->MinTime (2.0);

} // namespace
