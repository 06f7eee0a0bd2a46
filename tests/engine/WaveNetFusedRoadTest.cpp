// The WaveNet's fused kernels: the classic shape's one-frame kernel and the fused block
// layer. Each is held against the double-precision reference at every block size and
// under block sizes that change from call to call, across resets; the shapes just off
// the classic one keep the road they had, which the switch that turns the fused
// kernels off shows bit for bit. (The fused block layer adds the same terms in the same
// order as the passes it replaces, so it may agree with them bit for bit too.)

#include "EngineTestUtils.h"
#include "KernelLevelScope.h"

#include "engine/ModelFactory.h"
#include "engine/kernels/WideKernels.h"
#include "engine/wavenet/WaveNet.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "models/ProbeSignal.h"
#include "realtime/RealtimeGuard.h"
#include "reference/ModelFactory.h"
#include "FullMachine.h"

#include <functional>

using namespace enginetest;
using nam::kernels::KernelLevel;

namespace
{
constexpr int preparedMaximum = 512;
constexpr size_t signalFrames = 3000;
constexpr double tolerance = 1e-5;

// The fused kernels off while it lives.
struct WithoutFusedKernels
{
    WithoutFusedKernels() { nam::kernels::set_fused_wavenet_kernels (false); }
    ~WithoutFusedKernels() { nam::kernels::set_fused_wavenet_kernels (true); }
    WithoutFusedKernels (const WithoutFusedKernels&) = delete;
    WithoutFusedKernels& operator= (const WithoutFusedKernels&) = delete;
};

json classicModel()
{
    return testmodels::makeModel ("WaveNet", testmodels::classicWaveNetConfig(), 3);
}

// The classic config with one edit to one array or to both.
json classicEdited (const std::function<void (json& array)>& edit, bool bothArrays = true)
{
    json config = testmodels::classicWaveNetConfig();
    edit (config["layers"][0]);
    if (bothArrays)
        edit (config["layers"][1]);
    return config;
}

// The classic config with 15 channels in array 0 (and array 1 reading them).
json fifteenChannels()
{
    json config = classicEdited ([] (json& a) { a["channels"] = 15; }, false);
    config["layers"][1]["input_size"] = 15;
    return config;
}

std::unique_ptr<nam::wavenet::WaveNet> buildWaveNet (const json& model)
{
    auto config = nam::wavenet::parse_wavenet_config (model["config"], 48000.0);
    auto dsp = config.create (model["weights"].get<std::vector<float>>(), 48000.0);
    return std::unique_ptr<nam::wavenet::WaveNet> (dynamic_cast<nam::wavenet::WaveNet*> (dsp.release()));
}

// The signal through the model in blocks that cycle through `schedule`.
std::vector<double> runSchedule (nam::DSP& model, const std::vector<double>& input, const std::vector<int>& schedule)
{
    std::vector<double> output (input.size());
    std::vector<double> in = input;
    size_t step = 0;
    for (size_t start = 0; start < input.size(); ++step)
    {
        const auto n = std::min (static_cast<size_t> (schedule[step % schedule.size()]), input.size() - start);
        double* inputs[] = { in.data() + start };
        double* outputs[] = { output.data() + start };
        model.process (inputs, outputs, static_cast<int> (n));
        start += n;
    }
    return output;
}

// What the reference gives for the probe after the silence that a reset's warm-up pushes
// (a bounded model's state after that much silence no longer depends on how much came).
std::vector<double> referenceAfterWarmUp (const json& model, const std::vector<double>& probe, int warmUpCount)
{
    const auto expectedModel = reference::makeModel (model);
    const size_t silence = static_cast<size_t> ((warmUpCount + preparedMaximum - 1) / preparedMaximum * preparedMaximum);
    reference::Signal input = reference::zeroSignal (1, silence + probe.size());
    std::copy (probe.begin(), probe.end(), input[0].begin() + static_cast<long> (silence));
    auto expected = expectedModel->process (input)[0];
    expected.erase (expected.begin(), expected.begin() + static_cast<long> (silence));
    return expected;
}

const std::vector<std::vector<int>> schedules {
    { 1 }, { 2 }, { 3 }, { 7 }, { 16 }, { 17 }, { 64 }, { 100 }, { 512 }, { 1, 5, 1, 1, 64, 3, 512, 1, 2, 16, 1, 200 },
    // Blocks of one tile and of a tile and a frame, for either array's tile.
    { 4, 8, 5, 9, 2, 3, 17, 100 },
};

std::string scheduleName (const std::vector<int>& schedule)
{
    std::string name;
    for (const int n : schedule)
    {
        if (! name.empty())
            name += ',';
        name += std::to_string (n);
    }
    return name;
}
} // namespace

TEST (ClassicPath, servesTheClassicShapeAndNoShapeOffIt)
{
    // fused: both arrays' layers take the fused block layer.
    struct Row
    {
        const char* name;
        json config;
        bool classic;
        bool fused;
    };
    const Row rows[] = {
        { "classic", testmodels::classicWaveNetConfig(), true, true },
        { "other dilations", classicEdited ([] (json& a) { a["dilations"] = { 1, 3, 9, 27, 81, 1, 3, 9, 27, 81 }; }), true, true },
        { "15 channels", fifteenChannels(), false, true },
        { "gated", classicEdited ([] (json& a) { a["gated"] = true; }), false, false },
        { "head1x1", classicEdited ([] (json& a) { a["head1x1"] = { { "active", true }, { "out_channels", a["channels"] }, { "groups", 1 } }; }), false, false },
        { "FiLM", classicEdited ([] (json& a) { a["conv_post_film"] = json::object(); }), false, false },
        { "kernel size 5", classicEdited ([] (json& a) { a["kernel_size"] = 5; }), false, true },
        { "nine layers", classicEdited ([] (json& a) { a["dilations"] = { 1, 2, 4, 8, 16, 32, 64, 128, 256 }; }), false, true },
        { "sigmoid", classicEdited ([] (json& a) { a["activation"] = "Sigmoid"; }, false), false, true },
        { "head of two taps", classicEdited ([] (json& a) { a["head"] = { { "out_channels", a["head_size"] }, { "kernel_size", 2 }, { "bias", true } }; }), false, true },
    };
    testmodels::ModelOptions unscaled;
    unscaled.normalise = false;
    for (const auto& row : rows)
    {
        const auto model = buildWaveNet (testmodels::makeModel ("WaveNet", row.config, 7, unscaled));
        ASSERT_TRUE (model) << row.name;
        EXPECT_EQ (model->has_classic_path(), row.classic) << row.name;
        EXPECT_EQ (model->array_takes_fused_road (0), row.fused) << row.name;
        EXPECT_EQ (model->array_takes_fused_road (1), row.fused) << row.name;
    }
}

TEST (ClassicPath, matchesTheReferenceInEveryBlockScheduleAcrossResets)
{
    const auto model = classicModel();
    auto dsp = nam::create_dsp_from_json (model);
    const auto probe = testmodels::probeSignal (1, signalFrames)[0];
    const auto expected = referenceAfterWarmUp (model, probe, dsp->warm_up_sample_count());
    for (const auto& schedule : schedules)
        for (int pass = 0; pass < 2; ++pass)
        {
            // The second pass starts from a reset that follows blocks of other sizes.
            dsp->reset (48000.0, preparedMaximum);
            EXPECT_LT (relativeRms (runSchedule (*dsp, probe, schedule), expected), tolerance) << "blocks " << scheduleName (schedule) << ", pass " << pass;
        }
}

TEST (ClassicPath, matchesTheReferenceWithAMaximumOfOneFrameAtEitherLevel)
{
    // A maximum of one frame: the histories hold only their spans and one frame, so they
    // rewind every few blocks.
    const auto model = classicModel();
    const auto probe = testmodels::probeSignal (1, signalFrames)[0];
    for (const auto level : { KernelLevel::avx2_fma, KernelLevel::baseline })
    {
        KernelLevelScope scope (level);
        auto dsp = nam::create_dsp_from_json (model);
        dsp->reset (48000.0, 1);
        const auto expected = referenceAfterWarmUp (model, probe, dsp->warm_up_sample_count());
        EXPECT_LT (relativeRms (runSchedule (*dsp, probe, { 1 }), expected), tolerance) << "level " << static_cast<int> (scope.level());
    }
}

TEST (FusedWaveNetKernels, shapesOffTheClassicOneKeepTheirRoadAndMatchTheReference)
{
    if (! wideKernelsAvailable())
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU has no AVX2/FMA");

    // fusedBlocks: the layers take the fused block layer, so blocks of more than one frame
    // may change by rounding when it is switched off; the others keep their road at every
    // size.
    struct Row
    {
        const char* name;
        json config;
        bool fusedBlocks;
    };
    const Row rows[] = {
        { "15 channels", fifteenChannels(), true },
        { "kernel size 5", classicEdited ([] (json& a) { a["kernel_size"] = 5; }), true },
        { "gated", classicEdited ([] (json& a) { a["gated"] = true; }), false },
        { "head1x1", classicEdited ([] (json& a) { a["head1x1"] = { { "active", true }, { "out_channels", a["channels"] }, { "groups", 1 } }; }), false },
        { "FiLM", classicEdited ([] (json& a) { a["activation_post_film"] = { { "shift", false } }; }), false },
    };
    const auto probe = testmodels::probeSignal (1, 1500)[0];
    for (const auto& row : rows)
    {
        const auto model = testmodels::makeModel ("WaveNet", row.config, 11);
        auto dsp = nam::create_dsp_from_json (model);
        const auto expected = referenceAfterWarmUp (model, probe, dsp->warm_up_sample_count());
        for (const int block : { 1, 3, 16, 64 })
        {
            dsp->reset (48000.0, preparedMaximum);
            const auto fused = runSchedule (*dsp, probe, { block });
            std::vector<double> unfused;
            {
                WithoutFusedKernels off;
                dsp->reset (48000.0, preparedMaximum);
                unfused = runSchedule (*dsp, probe, { block });
            }
            if (block == 1 || ! row.fusedBlocks)
                EXPECT_EQ (fused, unfused) << row.name << ", block " << block;
            else
                EXPECT_LT (relativeRms (fused, unfused), tolerance) << row.name << ", block " << block;
            EXPECT_LT (relativeRms (fused, expected), tolerance) << row.name << ", block " << block;
        }
    }
}

TEST (FusedWaveNetKernels, theClassicShapeAgreesWithTheRoadWithoutThem)
{
    if (! wideKernelsAvailable())
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU has no AVX2/FMA");

    const auto model = classicModel();
    auto dsp = nam::create_dsp_from_json (model);
    const auto probe = testmodels::probeSignal (1, 1500)[0];
    for (const int block : { 1, 2, 16, 64, 512 })
    {
        dsp->reset (48000.0, preparedMaximum);
        const auto fused = runSchedule (*dsp, probe, { block });
        WithoutFusedKernels off;
        dsp->reset (48000.0, preparedMaximum);
        const auto unfused = runSchedule (*dsp, probe, { block });
        EXPECT_LT (relativeRms (fused, unfused), tolerance) << "block " << block;
    }
}

TEST (FusedWaveNetKernels, allocateNothingWhileProcessing)
{
    const auto probe = testmodels::probeSignal (1, 600)[0];
    for (const auto& model : { classicModel(), testmodels::makeModel ("WaveNet", fifteenChannels(), 5) })
    {
        auto dsp = nam::create_dsp_from_json (model);
        dsp->reset (48000.0, preparedMaximum);
        std::vector<double> output (probe.size());
        std::vector<double> input = probe;
        realtime::RealtimeGuard guard;
        size_t start = 0;
        for (const int n : { 1, 1, 16, 64, 1, 3, 512 })
        {
            const auto count = std::min (static_cast<size_t> (n), probe.size() - start);
            double* inputs[] = { input.data() + start };
            double* outputs[] = { output.data() + start };
            dsp->process (inputs, outputs, static_cast<int> (count));
            start += count;
        }
        EXPECT_TRUE (guard.violations().none());
    }
}
