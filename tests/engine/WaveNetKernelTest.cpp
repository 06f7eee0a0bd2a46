// The wide (AVX2/FMA) kernels against the baseline route (Eigen products and the
// standard library's functions) on whole WaveNet models: every WaveNet-family model of
// the catalogue and shapes chosen for the kernels' cases (row counts that are and are
// not multiples of eight, more rows than one register block, a bottleneck, gating, each
// activation the kernels apply themselves), in blocks that take the frame-by-frame
// kernel (1) and the tiled passes with and without short tails (3, 5, 64).

#include "EngineTestUtils.h"
#include "KernelLevelScope.h"

#include "engine/ModelFactory.h"
#include "models/Catalogue.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "models/ProbeSignal.h"
#include "FullMachine.h"

#include <cctype>
#include <functional>

using namespace enginetest;
using nam::kernels::KernelLevel;

namespace
{
constexpr int maximumBlock = 64;
constexpr size_t signalFrames = 700;
constexpr double tolerance = 1e-5;

// A case names its model and builds it only when the test runs: parameter lists are
// read whenever the binary lists its tests.
struct KernelCase
{
    std::string name;
    std::function<json()> model;
};

// One array of `channels` over dilations 1 to 8, edited by the caller.
json shapedArray (int channels, const json& activation)
{
    json array = testmodels::layerArray (1, 1, channels, 1);
    array["dilations"] = { 1, 2, 4, 8 };
    array["activation"] = activation;
    return array;
}

std::vector<KernelCase> kernelCases()
{
    std::vector<KernelCase> cases;
    const auto add = [&] (const std::string& name, const json& array)
    {
        const auto seed = static_cast<std::uint32_t> (100 + cases.size());
        cases.push_back ({ name, [array, seed] { return testmodels::makeModel ("WaveNet", testmodels::waveNetConfig ({ array }), seed); } });
    };

    for (const int channels : { 5, 12, 16, 20, 32, 40 })
        add ("tanh_" + std::to_string (channels) + "_channels", shapedArray (channels, "Tanh"));

    const json activations[] = {
        "Sigmoid", "SiLU", "Fasttanh", "Softsign", "ReLU", "Hardtanh", "Hardswish",
        { { "type", "LeakyReLU" }, { "negative_slope", 0.2 } },
        { { "type", "LeakyHardtanh" }, { "min_val", -0.5 }, { "max_val", 0.25 }, { "min_slope", 0.1 }, { "max_slope", 0.05 } },
        { { "type", "PReLU" }, { "negative_slope", 0.3 } },
        { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2, 0.3, 0.4, 0.5 } } },
    };
    for (const auto& activation : activations)
    {
        const std::string label = activation.is_string() ? activation.get<std::string>() : activation["type"].get<std::string>();
        add ("activation_" + label + "_" + std::to_string (cases.size()), shapedArray (12, activation));
    }

    auto bottleneck = shapedArray (16, "Tanh");
    bottleneck["bottleneck"] = 8;
    add ("bottleneck_8_of_16", bottleneck);

    auto gated = shapedArray (16, "Tanh");
    gated["gated"] = true;
    add ("gated_16", gated);

    auto wideKernel = shapedArray (9, "Tanh");
    wideKernel["kernel_size"] = 7;
    add ("kernel_7_nine_channels", wideKernel);

    cases.push_back ({ "classic", [] { return testmodels::makeModel ("WaveNet", testmodels::classicWaveNetConfig(), 3); } });

    for (const auto& name : testmodels::catalogueNames())
        if (name.rfind ("wavenet_", 0) == 0 || name.rfind ("a2_", 0) == 0 || name.rfind ("slimmable_", 0) == 0)
            cases.push_back ({ name, [name] { return testmodels::catalogueEntry (name).model; } });
    return cases;
}

// The whole probe signal through a model built and run at the level, in blocks of blockSize.
reference::Signal runAtLevel (KernelLevel level, const json& model, int blockSize)
{
    KernelLevelScope scope (level);
    EXPECT_EQ (scope.level(), level);
    auto dsp = nam::create_dsp_from_json (model);
    dsp->reset (48000.0, maximumBlock);

    auto input = testmodels::probeSignal (static_cast<size_t> (dsp->num_input_channels()), signalFrames);
    reference::Signal output = reference::zeroSignal (static_cast<size_t> (dsp->num_output_channels()), signalFrames);
    std::vector<double*> in (input.size()), out (output.size());
    for (size_t start = 0; start < signalFrames; start += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (blockSize), signalFrames - start));
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = input[c].data() + start;
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = output[c].data() + start;
        dsp->process (in.data(), out.data(), n);
    }
    return output;
}

class WideKernelsAgainstBaseline : public testing::TestWithParam<KernelCase>
{
};
} // namespace

TEST_P (WideKernelsAgainstBaseline, matchInEveryBlockSize)
{
    if (! wideKernelsAvailable())
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU has no AVX2/FMA");

    const auto model = GetParam().model();
    for (const int blockSize : { 1, 3, 5, maximumBlock })
    {
        const auto expected = runAtLevel (KernelLevel::baseline, model, blockSize);
        const auto actual = runAtLevel (KernelLevel::avx2_fma, model, blockSize);
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c)
            EXPECT_LE (relativeRms (actual[c], expected[c]), tolerance) << "block " << blockSize << ", channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Models, WideKernelsAgainstBaseline, testing::ValuesIn (kernelCases()),
                          [] (const testing::TestParamInfo<KernelCase>& info)
                          {
                              std::string name = info.param.name;
                              for (char& c : name)
                                  if (! std::isalnum (static_cast<unsigned char> (c)))
                                      c = '_';
                              return name;
                          });

TEST (KernelLevel, forcingALevelTakesEffectAndIsRestored)
{
    const auto before = nam::kernels::current_kernel_level();
    {
        KernelLevelScope baseline (KernelLevel::baseline);
        EXPECT_EQ (nam::kernels::current_kernel_level(), KernelLevel::baseline);
        EXPECT_EQ (nam::kernels::wide_kernels(), nullptr);
        {
            KernelLevelScope wide (KernelLevel::avx2_fma);
            EXPECT_EQ (wide.level(), nam::kernels::detected_kernel_level());
            EXPECT_EQ (nam::kernels::wide_kernels() != nullptr, wideKernelsAvailable());
        }
        EXPECT_EQ (nam::kernels::current_kernel_level(), KernelLevel::baseline);
    }
    EXPECT_EQ (nam::kernels::current_kernel_level(), before);
}
