// Speed of the whole plug-in processor as a host calls it: single precision, mono, 48 kHz,
// blocks of 64, with the amp model "a2_8ch", the pedal model "a2_3ch" and a cab impulse
// response of 2048 samples.
//
//   steady            no asset change under way: one rig plays. The run also times the
//                     rig's two models alone (built from the same files, pedal then amp,
//                     on the same input), in rounds that alternate with the plug-in's, so
//                     that the ratio of the two comes from one run on one machine state.
//   crossfade/worker  only the blocks inside the cross-fade of an asset change, while the
//                     outgoing rig renders on the real-time worker.
//   crossfade/inline  the same under a workgroup that lets only the audio thread run, so
//                     that both rigs render on it, one after the other.
//
// The cross-fade runs make the same change over and over (the cab response swapped
// between two variants) and time a block only while both rigs render and the fade has not
// reached its end; the load, the arming and the hand-over to the new rig run between
// timed blocks.
//
// Counters: rtf = seconds of audio per second of processing, core_share = the share of
// one core the audio thread spends (1 / rtf), ns_per_sample, ns_per_block, usable_workers,
// and allocs_per_block = heap allocations on the audio thread per timed block (must be 0).
// Steady adds models_ns_per_block (the two models alone) and models_ratio = ns_per_block /
// models_ns_per_block: what the whole plug-in costs per unit of model.
// The fades add realtime_worker (1 when the system granted the worker a real-time thread;
// the bench starts an ordinary one otherwise, so that the worker path is measured at all),
// fades, ns_first_block (the mean of each fade's first block, which meets cold caches and
// a sleeping worker), and allocs_per_fade_end: the allocations of the one block per fade
// that marks the fade's end for the message thread (must be 0 too; counted apart, so that
// a fault in the hand-over to the message thread shows by itself).

#include "bench/support/RigBenchAssets.h"
#include "engine/ModelFactory.h"
#include "models/Catalogue.h"
#include "plugin/PluginProcessor.h"
#include "realtime/RealtimeGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using benchassets::catalogueBytes;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
// Every wait for the message thread or a loader gives up after this.
constexpr auto waitLimit = std::chrono::seconds (20);

using Rig = PluginProcessor::Rig;
using Crossfader = Karvo::Pelorin::RigTransitionCrossfader;
using Clock = std::chrono::steady_clock;

// The input of every run: a continuous sine, computed once, so that no block pays for it.
class SineInput
{
public:
    SineInput() : table (static_cast<size_t> (4 * sampleRate))
    {
        for (size_t n = 0; n < table.size(); ++n)
            table[n] = static_cast<float> (0.3 * std::sin (0.0288 * static_cast<double> (n)));
    }

    // The next block of the sine. [audio thread]
    const float* next() noexcept
    {
        const float* block = table.data() + position;
        position = (position + blockSize) % (table.size() - blockSize);
        return block;
    }

private:
    std::vector<float> table;
    size_t position = 0;
};

// Whether the executor's last worker start got a real-time thread.
std::atomic<bool> workerIsRealtime { false };

// A real-time worker where the system grants one, an ordinary thread otherwise: without
// the fallback a machine that refuses real-time threads would render every fade inline.
PluginProcessor::ExecutorConfiguration oneWorker()
{
    return { 1, [] (juce::Thread& thread, const juce::Thread::RealtimeOptions& options) {
                workerIsRealtime.store (Karvo::Pelorin::Trellis::RealtimeGraphExecutor::startRealtimeThread (thread, options));
                return workerIsRealtime.load() || thread.startThread();
            } };
}

enum class Worker
{
    available,
    cappedByWorkgroup
};

// One processor with the full rig loaded, fed a continuous sine as a host would.
class LoadedPlugin
{
public:
    explicit LoadedPlugin (Worker worker) : owned (std::make_unique<PluginProcessor> (oneWorker())), processor (*owned)
    {
        processor.prepareToPlay (sampleRate, blockSize);

        if (worker == Worker::cappedByWorkgroup)
            processor.audioWorkgroupContextChanged (Karvo::Pelorin::Trellis::AudioWorkgroup::makeSystemWorkgroup (1));
    }

    ~LoadedPlugin()
    {
        processor.releaseResources();
        owned.reset();
        // Calls the rigs posted must find them gone, not half destroyed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Loads the assets into the playing rig before any audio, as a direct change. False
    // when they did not load in time.
    bool loadAssets()
    {
        using Access = Karvo::NeuralAmpLoader::Access;
        const auto pedal = catalogueBytes ("a2_3ch");
        const auto amp = catalogueBytes ("a2_8ch");
        processor.getModelAccess (Rig::pedal).loadModelData (pedal, "pedal", Access::notSlimmable);
        processor.getModelAccess (Rig::amp).loadModelData (amp, "amp", Access::notSlimmable);

        if (! processor.getCabImpulseAccess().loadImpulseResponseData (cabResponses[0], "cab", {}).success)
            return false;

        return pumpUntil ([&] {
            auto& rig = activeRig();
            return isIdle() && rig.getModelAccess (Rig::pedal).hasModel() && rig.getModelAccess (Rig::amp).hasModel()
                   && rig.getCabImpulseAccess().hasImpulseResponse() && rig.isFullyLoaded();
        });
    }

    void processBlock()
    {
        juce::FloatVectorOperations::copy (block.getWritePointer (0), input.next(), blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // Both rigs render and the fade has not reached its end. [message thread]
    bool isInsideFade() const
    {
        const auto& fader = processor.getCrossfader();
        return processor.isCrossfadeRunning() && fader.isActive() && fader.getState() != Crossfader::finished;
    }

    bool hasFadeEnded() const { return processor.getCrossfader().getState() == Crossfader::finished; }

    // Lets the last fade hand over, swaps the cab response and plays until the new fade is
    // under way. False when a step took too long or the change was refused.
    bool startNextFade()
    {
        if (! playUntil ([&] { return isIdle() && activeRig().isFullyLoaded(); }))
            return false;

        nextResponse = 1 - nextResponse;

        if (! processor.getCabImpulseAccess().loadImpulseResponseData (cabResponses[(size_t) nextResponse], "cab", {}).success)
            return false;

        return playUntil ([&] { return isInsideFade(); });
    }

    int usableWorkers() const { return processor.getGraphExecutor().getUsableWorkerCount(); }

private:
    bool isIdle() const
    {
        return ! processor.isTransitionActive() && ! processor.isCrossfadeRunning() && ! processor.hasDeferredAssetChange();
    }

    Rig& activeRig() { return processor.getRig (processor.getActiveRigIndex()); }

    // Runs the message loop until `condition` holds, processing no audio.
    static bool pumpUntil (const std::function<bool()>& condition)
    {
        return runUntil (condition, [] {});
    }

    // Alternates untimed blocks and the message loop until `condition` holds: a transition
    // arms its fade only after audio has run with the new rig ready.
    bool playUntil (const std::function<bool()>& condition)
    {
        return runUntil (condition, [this] { processBlock(); });
    }

    static bool runUntil (const std::function<bool()>& condition, const std::function<void()>& betweenChecks)
    {
        const auto deadline = Clock::now() + waitLimit;

        while (! condition())
        {
            if (Clock::now() > deadline)
                return false;

            betweenChecks();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        return true;
    }

    std::unique_ptr<PluginProcessor> owned;
    PluginProcessor& processor;
    const std::array<juce::MemoryBlock, 2> cabResponses { benchassets::cabResponse (7, sampleRate), benchassets::cabResponse (8, sampleRate) };
    int nextResponse = 0;
    juce::AudioBuffer<float> block { 1, blockSize };
    juce::MidiBuffer midi;
    SineInput input;
};

// The rig's two models by themselves, as the engine benchmark runs them: the pedal, then
// the amp on the pedal's output, in place, on the same sine as the plug-in.
class ModelsAlone
{
public:
    ModelsAlone()
    {
        for (auto* name : { "a2_3ch", "a2_8ch" })
        {
            models.push_back (nam::create_dsp_from_json (testmodels::catalogueEntry (name).model));
            models.back()->reset (sampleRate, blockSize);
        }
    }

    void processBlock()
    {
        const float* samples = input.next();

        for (int n = 0; n < blockSize; ++n)
            block[(size_t) n] = static_cast<double> (samples[n]);

        double* channels[] = { block.data() };

        for (auto& model : models)
            model->process (channels, channels, blockSize);

        benchmark::DoNotOptimize (block.data());
    }

private:
    std::vector<std::unique_ptr<nam::DSP>> models;
    std::vector<double> block = std::vector<double> (blockSize);
    SineInput input;
};

void reportSpeed (benchmark::State& state, double seconds, double blocks, double allocations, const LoadedPlugin& plugin)
{
    benchassets::reportRealTimeFactor (state, seconds, blocks * blockSize, sampleRate);
    state.counters["ns_per_block"] = seconds * 1e9 / blocks;
    state.counters["allocs_per_block"] = allocations / blocks;
    state.counters["usable_workers"] = plugin.usableWorkers();
}

void steady (benchmark::State& state)
{
    LoadedPlugin plugin (Worker::available);

    if (! plugin.loadAssets())
    {
        state.SkipWithError ("the plug-in's assets did not load");
        return;
    }

    ModelsAlone models;

    // Settle the response's cross-fade and the ramps before timing.
    for (int b = 0; b < 2000; ++b)
    {
        plugin.processBlock();
        models.processBlock();
    }

    // Rounds long enough that each side runs from warm caches most of the time; every block
    // of either side is timed alike.
    constexpr int roundBlocks = 256;
    size_t allocations = 0, modelBlocks = 0;
    double seconds = 0.0, modelSeconds = 0.0;
    int64_t blocks = 0;

    for (auto _ : state)
    {
        if (blocks++ % roundBlocks == 0)
        {
            for (int b = 0; b < roundBlocks; ++b)
            {
                const auto start = Clock::now();
                models.processBlock();
                modelSeconds += std::chrono::duration<double> (Clock::now() - start).count();
            }

            modelBlocks += roundBlocks;
        }

        realtime::RealtimeGuard guard;
        const auto start = Clock::now();
        plugin.processBlock();
        const double blockSeconds = std::chrono::duration<double> (Clock::now() - start).count();
        allocations += guard.violations().allocations;
        state.SetIterationTime (blockSeconds);
        seconds += blockSeconds;
    }

    reportSpeed (state, seconds, static_cast<double> (state.iterations()), static_cast<double> (allocations), plugin);
    const double modelsPerBlock = modelSeconds * 1e9 / static_cast<double> (modelBlocks);
    state.counters["models_ns_per_block"] = modelsPerBlock;
    state.counters["models_ratio"] = seconds * 1e9 / static_cast<double> (state.iterations()) / modelsPerBlock;
}

void crossfade (benchmark::State& state, Worker worker)
{
    workerIsRealtime.store (false);
    LoadedPlugin plugin (worker);

    if (! plugin.loadAssets())
    {
        state.SkipWithError ("the plug-in's assets did not load");
        return;
    }

    if (plugin.usableWorkers() != (worker == Worker::available ? 1 : 0))
    {
        state.SkipWithError ("the executor's usable worker count is not the one this run needs");
        return;
    }

    double seconds = 0.0, firstBlockSeconds = 0.0;
    bool firstBlock = false;
    size_t allocations = 0, fadeEndAllocations = 0, fades = 0;
    bool stalled = false;

    for (auto _ : state)
    {
        if (! plugin.isInsideFade())
        {
            if (! plugin.startNextFade())
            {
                state.SkipWithError ("a cross-fade did not start in time");
                stalled = true;
                break;
            }

            ++fades;
            firstBlock = true;
        }

        realtime::RealtimeGuard guard;
        const auto start = Clock::now();
        plugin.processBlock();
        const double blockSeconds = std::chrono::duration<double> (Clock::now() - start).count();
        const auto blockAllocations = guard.violations().allocations;
        state.SetIterationTime (blockSeconds);
        seconds += blockSeconds;

        if (std::exchange (firstBlock, false))
            firstBlockSeconds += blockSeconds;

        (plugin.hasFadeEnded() ? fadeEndAllocations : allocations) += blockAllocations;
    }

    if (stalled)
        return;

    reportSpeed (state, seconds, static_cast<double> (state.iterations()), static_cast<double> (allocations), plugin);
    state.counters["realtime_worker"] = worker == Worker::available && workerIsRealtime.load() ? 1.0 : 0.0;
    state.counters["fades"] = static_cast<double> (fades);
    state.counters["ns_first_block"] = fades > 0 ? firstBlockSeconds * 1e9 / static_cast<double> (fades) : 0.0;
    state.counters["allocs_per_fade_end"] = fades > 0 ? static_cast<double> (fadeEndAllocations) / static_cast<double> (fades) : 0.0;
}

BENCHMARK (steady)->Unit (benchmark::kMicrosecond)->UseManualTime()->MinTime (2.0);
// A fade is about 38 blocks; a fixed count keeps the run to one processor and a few
// seconds of changes rather than Google Benchmark's repeated trials.
BENCHMARK_CAPTURE (crossfade, worker, Worker::available)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (3000);
BENCHMARK_CAPTURE (crossfade, inline, Worker::cappedByWorkgroup)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (3000);

} // namespace
