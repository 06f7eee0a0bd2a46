/*
 * Builds WaveNet models from edited JSON configs and checks what they accept, how much warm-up
 * they report and whether their output depends on block size. A test usually starts from a copy of
 * the small config, edits it, then constructs the model and compares the error text, a count or
 * the samples. Construction tests need a weight vector that lets the intended check be reached,
 * while the processing tests need a reset before the first block. The richer config combines
 * features whose channel counts depend on each other, so it has to be edited as a whole.
 */
#include "WaveNetTestConfigs.h"

#include "engine/wavenet/WaveNet.h"
#include "realtime/RealtimeGuard.h"

using namespace enginetest;

namespace
{
// Two arrays with per-layer gating, FiLM blocks, a head 1x1, grouped convolutions,
// a post-stack head and a nested condition model: most of what a layer can do.
json richConfig()
{
    // The lists hold one entry for each of the three layers, so layer 1 has kernel size 2,
    // dilation 3, LeakyReLU and gating with a Sigmoid. A layer added to one list needs an entry in
    // the others.
    json first = {
        { "input_size", 1 },
        { "condition_size", 2 },
        { "channels", 4 },
        { "bottleneck", 2 },
        { "head", { { "out_channels", 2 }, { "kernel_size", 3 }, { "bias", true }, { "head_dilation", 2 } } },
        { "kernel_sizes", { 3, 2, 4 } },
        { "dilations", { 1, 3, 2 } },
        { "activation", { "Tanh", json { { "type", "LeakyReLU" }, { "negative_slope", 0.1 } }, "Softsign" } },
        { "gating_mode", { "none", "gated", "blended" } },
        { "secondary_activation", { nullptr, "Sigmoid", "Hardtanh" } },
        { "groups_input", 2 },
        { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 2 } } },
        { "conv_pre_film", { { "shift", true } } },
        { "activation_post_film", { { "shift", false } } },
        { "layer1x1_post_film", json::object() },
        { "head1x1_post_film", { { "groups", 2 } } },
    };
    // Its sizes follow from the first array: input_size 4 is that array's channels, and channels 2
    // is its head's out_channels. With layer1x1 off the bottleneck must equal the channels, so
    // none is set here.
    json second = {
        { "input_size", 4 },  { "condition_size", 2 },      { "channels", 2 },       { "head_size", 1 },   { "head_bias", false },
        { "kernel_size", 2 }, { "dilations", { 1, 2 } },    { "activation", "ReLU" }, { "layer1x1", { { "active", false }, { "groups", 1 } } },
    };

    json conditionConfig = smallConfig();
    // Both arrays have a condition_size of 2, so the nested model must give two output channels.
    conditionConfig["layers"][0]["head_size"] = 2;
    // Counted after the head_size edit, because a wider head needs more weights and the count must
    // match exactly.
    const auto conditionWeights = seededWeights (wavenetWeightCount (conditionConfig), 11);

    return json { { "layers", { first, second } },
                  { "head_scale", 0.7 },
                  { "head", { { "channels", 3 }, { "out_channels", 1 }, { "kernel_sizes", { 2, 1 } }, { "activation", "SiLU" } } },
                  { "condition_dsp", modelObject ("WaveNet", conditionConfig, conditionWeights) } };
}

std::vector<double> run (nam::DSP& model, const std::vector<double>& input, int block, int prepared)
{
    // The reset clears what an earlier run left in the histories and sets the prepared block size.
    // That size may be smaller than the block, as the last check of the block-size test uses.
    model.reset (48000.0, prepared);
    return processInBlocks (model, input, block);
}
} // namespace

TEST (WaveNetModel, weightCountMustMatchExactly)
{
    const auto config = smallConfig();
    // The sum is 2 + 2 * 18 + 3 + 1 = 42, where a layer's 18 is 10 for the convolution, 2 for the
    // mixin and 6 for the layer1x1.
    const size_t count = wavenetWeightCount (config);
    // rechannel 2 + per layer (conv 2*2*2+2, mixin 2, layer1x1 4+2) * 2 + head conv 2+1 + head_scale 1
    EXPECT_EQ (count, 2u + 2u * 18u + 3u + 1u);
    // With 41 weights the message gives the number provided but no required total. A surplus, as
    // in the next check, reports both numbers: 42 assigned, 43 provided.
    EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (count - 1))); }),
               "Weight mismatch: provided " + std::to_string (count - 1) + " weights, but the model expects more.");
    EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (count + 1))); }),
               "Weight mismatch: assigned " + std::to_string (count) + " weights, but " + std::to_string (count + 1) + " were provided.");
    EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, {})); }),
               "Weight mismatch: provided 0 weights, but the model expects more.");
}

TEST (WaveNetModel, constructionErrors)
{
    struct Row
    {
        const char* name;
        std::function<void (json&)> edit;
        std::string message;
    };
    // Appends an array that reads the first one's 2 channels. The first array's head_size is still
    // 1 at this point, so rows aimed at a different mismatch raise it to 2 as well.
    const auto twoArrays = [] (json& c)
    {
        auto second = smallLayerArray();
        second["input_size"] = 2;
        c["layers"].push_back (second);
    };
    const std::vector<Row> rows = {
        { "bottleneck without layer1x1", [] (json& c)
          {
              c["layers"][0]["layer1x1"] = { { "active", false }, { "groups", 1 } };
              c["layers"][0]["bottleneck"] = 3;
          },
          "When layer1x1.active is false, bottleneck (3) must equal channels (2)" },
        { "head1x1 film without head1x1", [] (json& c) { c["layers"][0]["head1x1_post_film"] = json::object(); },
          "Do not use post-head 1x1 FiLM if there is no head 1x1" },
        { "gate without channels", [] (json& c)
          {
              c["layers"][0]["gated"] = true;
              c["layers"][0]["bottleneck"] = 0;
          },
          "GatingActivation: number of input channels must be positive" },
        { "post head kernel zero", [] (json& c)
          { c["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 2, 0 } }, { "activation", "Tanh" } }; },
          "WaveNet Head: kernel_sizes entries must be >= 1" },
        { "array channels after head size", [&] (json& c)
          {
              twoArrays (c);
              c["layers"][1]["channels"] = 3;
          },
          "channels of layer 1 (3) doesn't match head_size of preceding layer (1!\n" },
        { "condition model channels", [] (json& c)
          {
              c["in_channels"] = 2;
              c["condition_dsp"] = modelObject ("WaveNet", smallConfig(), seededWeights (wavenetWeightCount (smallConfig()), 2));
          },
          "input channels of WaveNet (2) don't match input channels of condition DSP (1!\n" },
        { "condition size of the condition model", [] (json& c)
          {
              // The condition model has one output channel, so asking for two makes the layer
              // array disagree with it.
              c["condition_dsp"] = modelObject ("WaveNet", smallConfig(), seededWeights (wavenetWeightCount (smallConfig()), 2));
              c["layers"][0]["condition_size"] = 2;
          },
          "condition_size of layer 0 (2) doesn't match output channels of condition DSP (1!\n" },
        { "grouped conv", [] (json& c) { c["layers"][0]["groups_input"] = 3; }, "in_channels (2) must be divisible by numGroups (3)" },
        // Shapes the model refuses so that no array reads buffers of the wrong size.
        { "condition size without condition model", [] (json& c) { c["layers"][0]["condition_size"] = 2; },
          "condition_size of layer 0 (2) doesn't match input channels of WaveNet (1)" },
        { "first input size", [] (json& c) { c["layers"][0]["input_size"] = 2; },
          "input_size of layer 0 (2) doesn't match the channels feeding it (1)" },
        { "second input size", [&] (json& c)
          {
              twoArrays (c);
              // Makes the first head agree with the second array's 2 channels, which leaves the
              // input size as the mismatch: 3 against the 2 channels feeding it.
              c["layers"][0]["head_size"] = 2;
              c["layers"][1]["input_size"] = 3;
          },
          "input_size of layer 1 (3) doesn't match the channels feeding it (2)" },
        { "head accumulator rows", [&] (json& c)
          {
              twoArrays (c);
              c["layers"][0]["head_size"] = 2;
              // Without a head1x1 the head accumulator has as many rows as the bottleneck. One row
              // cannot take the 2 channels coming from the preceding head, even though the array's
              // channels still match.
              c["layers"][1]["bottleneck"] = 1;
          },
          "head accumulator of layer 1 (1 channels) doesn't match head_size of preceding layer (2)" },
    };
    for (const auto& row : rows)
    {
        auto config = smallConfig();
        row.edit (config);
        // The 200000 zeros are far more than these shapes use, so a shortage of weights cannot
        // hide the shape error. The text is compared exactly, including the line break that ends
        // some messages.
        EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (200000))); }),
                   row.message)
            << row.name;
    }

    // The remaining cases call the constructor directly, where the with_head flag and the optional
    // head are separate arguments and can contradict each other. The array parameters are valid,
    // so the head or the empty array list causes the error.
    const auto params = nam::wavenet::parse_wavenet_config (smallConfig(), 48000.0).layers;
    nam::wavenet::PostStackHeadParams head { 1, 2, 1, { 1 }, {} };
    EXPECT_EQ (thrownMessage ([&] { nam::wavenet::WaveNet (1, params, false, head, {}, nullptr, 1.0f, 48000.0); }),
               "WaveNet: head configuration provided but with_head is false");
    EXPECT_EQ (thrownMessage ([&] { nam::wavenet::WaveNet (1, params, true, std::nullopt, {}, nullptr, 1.0f, 48000.0); }),
               "WaveNet: with_head is true but head configuration is missing");
    head.in_channels = 3;
    EXPECT_EQ (thrownMessage ([&] { nam::wavenet::WaveNet (1, params, true, head, {}, nullptr, 1.0f, 48000.0); }),
               "WaveNet head in_channels (3) must match last layer array head_size (1)");
    EXPECT_EQ (thrownMessage ([&] { nam::wavenet::WaveNet (1, {}, false, std::nullopt, {}, nullptr, 1.0f, 48000.0); }),
               "WaveNet requires at least one layer array");
}

TEST (WaveNetModel, lastWeightIsTheHeadScale)
{
    auto config = smallConfig();
    // A value unlike the last weight: if the config's scale were used instead, the output would be
    // 150 rather than -0.375.
    config["head_scale"] = 100.0;
    std::vector<float> weights (wavenetWeightCount (config), 0.0f);
    // With the other weights zero, the head convolution gives its bias whatever the input is. The
    // bias sits just before the head scale, so each sample is 1.5 * -0.25 = -0.375.
    weights[weights.size() - 2] = 1.5f; // head convolution bias
    weights.back() = -0.25f;
    auto model = nam::create_dsp_from_json (modelObject ("WaveNet", config, weights));
    const auto out = run (*model, testSignal (16), 16, 16);
    for (double y : out)
        EXPECT_FLOAT_EQ (static_cast<float> (y), 1.5f * -0.25f);
}

TEST (WaveNetModel, warmUpLengthAndOutputChannels)
{
    struct Row
    {
        const char* name;
        std::function<void (json&)> edit;
        int warmUp;
        int outputs;
    };
    // The expected warm-up is 1 plus (kernel size - 1) * dilation for each convolution in the
    // chain. The small config has kernel size 2 and dilations 1 and 2, giving 1 + 1 + 2 = 4. A
    // kernel of one adds nothing at any dilation, and a head of 3 taps at dilation 4 adds 8. The
    // post-stack kernels 3 and 2 add 2 and 1. A condition model's own warm-up, here 4, takes the
    // place of the starting 1.
    const std::vector<Row> rows = {
        { "legacy", [] (json&) {}, 1 + 1 + 2, 1 },
        { "kernel one everywhere", [] (json& c)
          {
              c["layers"][0]["kernel_size"] = 1;
              c["layers"][0]["dilations"] = { 5 };
          },
          1, 1 },
        { "head convolution", [] (json& c)
          {
              // The head object carries its own out_channels, so it replaces head_size rather than
              // joining it.
              c["layers"][0].erase ("head_size");
              c["layers"][0]["head"] = { { "out_channels", 1 }, { "kernel_size", 3 }, { "bias", true }, { "head_dilation", 4 } };
          },
          1 + 1 + 2 + 8, 1 },
        { "post-stack head", [] (json& c)
          { c["head"] = { { "channels", 3 }, { "out_channels", 2 }, { "kernel_sizes", { 3, 2 } }, { "activation", "Tanh" } }; },
          1 + 1 + 2 + 2 + 1, 2 },
        { "condition model", [] (json& c)
          { c["condition_dsp"] = modelObject ("WaveNet", smallConfig(), seededWeights (wavenetWeightCount (smallConfig()), 2)); },
          4 + 1 + 2, 1 },
    };
    for (const auto& row : rows)
    {
        auto config = smallConfig();
        row.edit (config);
        const auto model = buildWaveNet (config);
        EXPECT_EQ (model->warm_up_sample_count(), row.warmUp) << row.name;
        EXPECT_EQ (model->num_output_channels(), row.outputs) << row.name;
    }
}

TEST (WaveNetModel, blockSizesDoNotChangeTheOutput)
{
    const auto input = testSignal (9000);
    for (const auto& config : { smallConfig(), richConfig() })
    {
        auto model = buildWaveNet (config);
        // The 9000 frames run as blocks of 4096, 4096 and 808, so the reference itself crosses
        // block boundaries.
        const auto reference = run (*model, input, 4096, 4096);
        double energy = 0.0;
        for (double y : reference)
            energy += y * y;
        // A silent model would agree with itself at any block size, so the reference must carry
        // some signal before the comparisons mean anything.
        ASSERT_GT (energy, 1e-6);
        for (int block : { 1, 7, 64 })
        {
            // Starts each block size from the same state as the reference. The prepared size stays
            // 4096, so just the block length changes.
            model->reset (48000.0, 4096);
            EXPECT_LT (relativeRms (processInBlocks (*model, input, block), reference), 1e-5) << "block " << block;
        }
        // Blocks longer than the prepared size are processed in slices of it.
        EXPECT_LT (relativeRms (run (*model, input, 1000, 64), reference), 1e-5);
    }
}

TEST (WaveNetModel, processingAllocatesAndLocksNothingAndZeroFramesWriteNothing)
{
    auto model = buildWaveNet (richConfig());
    model->reset (48000.0, 512);
    const auto input = testSignal (512);
    // The 42.0 is a marker: a call with zero frames must leave it in the first output sample.
    std::vector<double> in (input), out (512, 42.0);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };

    model->process (inputs, outputs, 0);
    EXPECT_EQ (out[0], 42.0);

    // Created after the reset, so allocations made while preparing the model are not counted. The
    // blocks that follow stay within the prepared 512 frames and reuse the same buffers from their
    // start, since the sample values are not examined here.
    realtime::RealtimeGuard guard;
    for (int block : { 512, 1, 3, 64, 511 })
        model->process (inputs, outputs, block);
    // The counts are copied before the expectations run, so nothing the test framework allocates
    // can alter them.
    const auto violations = guard.violations();
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.locks, 0u);
}
