// Speed of each stage of the rig's chain by itself, at 48 kHz in blocks of 64 on a mono
// sine, so that what a whole rig costs beyond its models can be told apart:
//
//   stage/gate                    the noise gate with its threshold at -40 dB
//   stage/alignment_delay/N       one latency-alignment unit beside a stage (dry copy,
//                                 delay by N samples, mix) at full wet, as it runs around
//                                 every slot and the global mix; N = 0 is the rig at 48 kHz
//   stage/alignment_delay/ramp    the same while its delay glides between 0 and 100
//   stage/slot_latency_delay/N    a model slot's own dry-signal delay (two channels)
//   stage/cab_convolution         the impulse slot: a 2048-sample response by convolution
//   stage/post_eq/flat            the post-EQ with every knob at 0
//   stage/post_eq/boosted         the same with low +50, mid -50, high +50
//   stage/dc_blocker              one of the plug-in's DC blockers around the rigs
//
// Counters: ns_per_block, ns_per_sample.

#include "bench/support/RigBenchAssets.h"
#include "loader/CabImpulseProcessor.h"
#include "loader/Engine.h"
#include "plugin/DcBlocker.h"
#include "rig/LatencyAlignmentDelay.h"
#include "rig/NoiseGate.h"
#include "rig/PostEq.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// A sine long enough that its blocks do not repeat within a run's caches.
class SineSource
{
public:
    SineSource() : table (static_cast<size_t> (sampleRate))
    {
        for (size_t n = 0; n < table.size(); ++n)
            table[n] = 0.3 * std::sin (0.0288 * static_cast<double> (n));
    }

    void fill (juce::AudioBuffer<double>& block)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            juce::FloatVectorOperations::copy (block.getWritePointer (channel), table.data() + position, block.getNumSamples());

        position = (position + static_cast<size_t> (block.getNumSamples())) % (table.size() - static_cast<size_t> (blockSize));
    }

private:
    std::vector<double> table;
    size_t position = 0;
};

// Times `stage` over blocks of fresh input; the refill is outside the timed part.
void runStage (benchmark::State& state, int channels, const std::function<void (juce::AudioBuffer<double>&)>& stage)
{
    SineSource source;
    juce::AudioBuffer<double> block (channels, blockSize);

    for (int b = 0; b < 200; ++b)
    {
        source.fill (block);
        stage (block);
    }

    double seconds = 0.0;

    for (auto _ : state)
    {
        source.fill (block);
        const auto start = std::chrono::steady_clock::now();
        stage (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        const double blockSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (blockSeconds);
        seconds += blockSeconds;
    }

    const double blocks = static_cast<double> (state.iterations());
    state.counters["ns_per_block"] = seconds * 1e9 / blocks;
    state.counters["ns_per_sample"] = seconds * 1e9 / (blocks * blockSize);
}

void gate (benchmark::State& state)
{
    Karvo::Pelorin::NoiseGate noiseGate;
    noiseGate.prepare (sampleRate);
    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) { noiseGate.process (block, -40.0f); });
}

void alignmentDelay (benchmark::State& state)
{
    const int delaySamples = static_cast<int> (state.range (0));
    Karvo::Pelorin::LatencyAlignmentDelay delay;
    delay.prepare (blockSize, sampleRate);
    delay.jumpTo (delaySamples, 1.0);

    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) {
        delay.beginBlock (block, delaySamples, false, 1.0);
        block.applyGain (0.5); // the stage it sits beside
        delay.mixInto (block);
    });
}

void alignmentDelayRamping (benchmark::State& state)
{
    Karvo::Pelorin::LatencyAlignmentDelay delay;
    delay.prepare (blockSize, sampleRate);
    int blocks = 0;

    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) {
        // A new target every 16 blocks: the 20 ms glide (15 blocks) never settles.
        const int target = (blocks++ / 16) % 2 == 0 ? 100 : 0;
        delay.beginBlock (block, target, false, 1.0);
        block.applyGain (0.5);
        delay.mixInto (block);
    });
}

void slotLatencyDelay (benchmark::State& state)
{
    Karvo::NeuralAmpLoader::Engine engine;
    engine.pdcOffsetSamples.store (static_cast<int> (state.range (0)));
    engine.prepareToPlay (sampleRate, blockSize);
    runStage (state, 2, [&] (juce::AudioBuffer<double>& block) { engine.processLatencyDelay (block); });
}

void cabConvolution (benchmark::State& state)
{
    Karvo::Pelorin::CabImpulseProcessor impulse ("CabImpulseLoader");

    // Loaded while unprepared, so that prepare installs it at once.
    if (! impulse.loadImpulseResponseData (benchassets::cabResponse (7, sampleRate), "cab", {}, true, true).success)
    {
        state.SkipWithError ("the response did not decode");
        return;
    }

    impulse.prepare (blockSize, sampleRate);
    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) { impulse.process (block, -12.0f); });
}

void postEq (benchmark::State& state, float low, float mid, float high)
{
    Karvo::Pelorin::PostEq eq;
    eq.prepare (sampleRate);
    eq.update (low, mid, high);
    eq.resetState();

    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) {
        eq.update (low, mid, high);
        eq.process (block);
    });
}

void dcBlocker (benchmark::State& state)
{
    Karvo::Pelorin::DcBlocker blocker;
    blocker.prepare (sampleRate);
    runStage (state, 1, [&] (juce::AudioBuffer<double>& block) { blocker.process (block, 1); });
}

void perBlock (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit (benchmark::kNanosecond)->UseManualTime()->MinTime (0.5);
}

BENCHMARK (gate)->Name ("stage/gate")->Apply (perBlock);
BENCHMARK (alignmentDelay)->Name ("stage/alignment_delay")->Arg (0)->Arg (100)->Apply (perBlock);
BENCHMARK (alignmentDelayRamping)->Name ("stage/alignment_delay/ramp")->Apply (perBlock);
BENCHMARK (slotLatencyDelay)->Name ("stage/slot_latency_delay")->Arg (0)->Arg (100)->Apply (perBlock);
BENCHMARK (cabConvolution)->Name ("stage/cab_convolution")->Apply (perBlock);
BENCHMARK_CAPTURE (postEq, flat, 0.0f, 0.0f, 0.0f)->Name ("stage/post_eq/flat")->Apply (perBlock);
BENCHMARK_CAPTURE (postEq, boosted, 50.0f, -50.0f, 50.0f)->Name ("stage/post_eq/boosted")->Apply (perBlock);
BENCHMARK (dcBlocker)->Name ("stage/dc_blocker")->Apply (perBlock);

} // namespace
