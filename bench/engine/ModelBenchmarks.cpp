// Speed of the engine's models at blocks of 1, 16, 64 and 512 frames.
//
// Counters: ns per sample, real-time factor at 48 kHz, FLOP/s from the model's
// shape, its ratio to the peak FMA kernel measured in this run, and heap
// allocations per processed block (must be 0).
//
// The classic WaveNet runs twice at each block size, with the WaveNet's fused kernels
// and without them (the road it took before they existed), one after the other, so the
// two compare within one run.

#include "EigenLstmBaseline.h"
#include "ModelShape.h"
#include "PeakKernel.h"

#include "engine/ModelFactory.h"
#include "engine/kernels/WideKernels.h"
#include "engine/wavenet/WaveNetConfig.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "realtime/RealtimeGuard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace
{
using json = nlohmann::json;

// Which engine path builds the model from its file.
enum class Path
{
    factory,      // the registry, as a loader would (A2 files take the fast path)
    generalWaveNet // the general WaveNet reader and model, bypassing the A2 fast path
};

std::unique_ptr<nam::DSP> build (const json& model, Path path)
{
    if (path == Path::factory)
        return nam::create_dsp_from_json (model);
    auto config = nam::wavenet::parse_wavenet_config (model["config"], model.value ("sample_rate", -1.0));
    return config.create (model["weights"].get<std::vector<float>>(), model.value ("sample_rate", -1.0));
}

using BlockProcessor = std::function<void (double* input, double* output, int frames)>;

// Times a processor over blocks of state.range (0) frames and reports the counters.
void runProcessor (benchmark::State& state, double multiplyAdds, const BlockProcessor& processBlock)
{
    const int block = static_cast<int> (state.range (0));
    std::vector<double> input (static_cast<size_t> (block)), output (static_cast<size_t> (block));
    for (int i = 0; i < block; ++i)
        input[static_cast<size_t> (i)] = 0.3 * std::sin (0.05 * i);

    size_t allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        realtime::RealtimeGuard guard;
        processBlock (input.data(), output.data(), block);
        benchmark::DoNotOptimize (output.data());
        allocations += guard.violations().allocations;
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const double samples = static_cast<double> (state.iterations()) * block;
    const double flops = samples * 2.0 * multiplyAdds / seconds;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["rtf_48k"] = samples / 48000.0 / seconds;
    state.counters["GFLOPS"] = flops * 1e-9;
    state.counters["peak_ratio"] = flops / bench::peakFlopsPerSecond();
    state.counters["allocs_per_block"] = static_cast<double> (allocations) / static_cast<double> (state.iterations());
}

// The WaveNet's fused kernels off while it lives, on again after.
struct WithoutFusedKernels
{
    WithoutFusedKernels() { nam::kernels::set_fused_wavenet_kernels (false); }
    ~WithoutFusedKernels() { nam::kernels::set_fused_wavenet_kernels (true); }
    WithoutFusedKernels (const WithoutFusedKernels&) = delete;
    WithoutFusedKernels& operator= (const WithoutFusedKernels&) = delete;
};

void runModel (benchmark::State& state, const json& model, Path path)
{
    auto dsp = std::shared_ptr<nam::DSP> (build (model, path));
    dsp->reset (48000.0, static_cast<int> (state.range (0)));
    runProcessor (state, bench::multiplyAddsPerSample (model), [dsp] (double* input, double* output, int frames)
    {
        double* inputs[] = { input };
        double* outputs[] = { output };
        dsp->process (inputs, outputs, frames);
    });
}

// The yardsticks for the engine's LSTM: plain Eigen LSTMs of the same size, sized at run
// time and at compile time.
template <typename Baseline>
void runBaseline (benchmark::State& state, const json& model, std::shared_ptr<Baseline> baseline)
{
    runProcessor (state, bench::multiplyAddsPerSample (model),
                  [baseline] (double* input, double* output, int frames) { baseline->process (input, output, frames); });
}

void runEigenLstm (benchmark::State& state, const json& model)
{
    const auto& config = model["config"];
    runBaseline (state, model, std::make_shared<bench::EigenLstmBaseline> (config["num_layers"].get<int>(), config["input_size"].get<int>(),
                                                                           config["hidden_size"].get<int>(), model["weights"].get<std::vector<float>>()));
}

template <int H>
void runFixedSizeEigenLstm (benchmark::State& state, const json& model)
{
    runBaseline (state, model, std::make_shared<bench::FixedSizeEigenLstm<H>> (model["config"]["num_layers"].get<int>(),
                                                                               model["weights"].get<std::vector<float>>()));
}

// Reported first, so the ratios below are read against a figure from the same run.
void peakKernel (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (bench::peakFlopsPerSecond());
    state.counters["peak_GFLOPS"] = bench::peakFlopsPerSecond() * 1e-9;
    state.SetLabel (bench::peakKernelName());
}

constexpr int blockSizes[] = { 1, 16, 64, 512 };

void withBlockSizes (benchmark::internal::Benchmark* benchmark)
{
    for (const int block : blockSizes)
        benchmark->Arg (block);
    benchmark->MinTime (0.3);
}

void registerModel (const std::string& name, const json& model, Path path)
{
    withBlockSizes (benchmark::RegisterBenchmark (name.c_str(), [model, path] (benchmark::State& state) { runModel (state, model, path); }));
}

template <int H>
void registerLstm()
{
    const auto lstm = testmodels::makeModel ("LSTM", testmodels::lstmConfig (1, H), 4);
    const auto size = "/1x" + std::to_string (H);
    registerModel ("LSTM" + size, lstm, Path::factory);
    withBlockSizes (benchmark::RegisterBenchmark (("EigenLstmBaseline" + size).c_str(),
                                                  [lstm] (benchmark::State& state) { runEigenLstm (state, lstm); }));
    withBlockSizes (benchmark::RegisterBenchmark (("FixedSizeEigenLstm" + size).c_str(),
                                                  [lstm] (benchmark::State& state) { runFixedSizeEigenLstm<H> (state, lstm); }));
}

int registerAll()
{
    benchmark::RegisterBenchmark ("PeakFmaKernel", peakKernel)->Iterations (1);

    const auto a2Eight = testmodels::makeModel ("WaveNet", testmodels::a2Config (8), 1);
    const auto a2Three = testmodels::makeModel ("WaveNet", testmodels::a2Config (3), 2);
    const auto classic = testmodels::makeModel ("WaveNet", testmodels::classicWaveNetConfig(), 3);
    registerModel ("A2Fast/8ch", a2Eight, Path::factory);
    registerModel ("A2Fast/3ch", a2Three, Path::factory);
    registerModel ("GeneralWaveNet/A2_8ch", a2Eight, Path::generalWaveNet);
    registerModel ("GeneralWaveNet/A2_3ch", a2Three, Path::generalWaveNet);
    // With and without the fused kernels, block size by block size.
    for (const int block : blockSizes)
    {
        benchmark::RegisterBenchmark ("GeneralWaveNet/Classic16x8", [classic] (benchmark::State& state) { runModel (state, classic, Path::generalWaveNet); })
            ->Arg (block)
            ->MinTime (0.3);
        benchmark::RegisterBenchmark ("GeneralWaveNet/Classic16x8_unfused",
                                      [classic] (benchmark::State& state)
                                      {
                                          WithoutFusedKernels unfused;
                                          runModel (state, classic, Path::generalWaveNet);
                                      })
            ->Arg (block)
            ->MinTime (0.3);
    }

    registerLstm<16>();
    registerLstm<24>();

    std::vector<int> dilations;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (int d = 1; d <= 256; d *= 2)
            dilations.push_back (d);
    registerModel ("ConvNet/16ch_batchnorm", testmodels::makeModel ("ConvNet", testmodels::convNetConfig (16, dilations, true), 5),
                   Path::factory);
    return 0;
}

const int registered = registerAll();
} // namespace

BENCHMARK_MAIN();
