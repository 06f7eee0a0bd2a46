/*
 * Checks that a WaveNet narrowed while in use gives the same output as a plain WaveNet built at
 * the smaller width. A layout lists the weight matrices in file order with the part of each that
 * survives; from it come a full list for the slimmable model and a hand-cut list for the plain
 * one, and their outputs are compared. Choosing a size stages a second network, and the next
 * process call takes it over, so tests must process a block before they can observe a new size.
 * The rest covers the choice of counts, refusals, allocation and locking during process, and
 * resizing from another thread.
 */
#include "ThrownError.h"
#include "WaveNetTestConfigs.h"

#include "engine/slimmable_wavenet/SlimmableWavenet.h"
#include "engine/slimmable_wavenet/WeightSlicing.h"
#include "realtime/RealtimeGuard.h"

#include <array>
#include <atomic>
#include <limits>
#include <thread>
#include <tuple>

using namespace enginetest;
using nam::slimmable_wavenet::SlimmableWavenet;

namespace
{
// Without kwargs each count from 1 up to the array's full width is allowed.
const json sliceMethod = { { "method", "slice_channels_uniform" } };

// The list must ascend strictly and end in the array's full channel count, or the model is refused
// at creation.
json slimmable (std::vector<int> allowed)
{
    return { { "method", "slice_channels_uniform" }, { "kwargs", { { "allowed_channels", allowed } } } };
}

// One matrix of a hand-written weight layout: its full shape, whether a bias follows,
// and the top-left block a slimmed network keeps (a convolution's columns count taps).
struct Tensor
{
    int rows, columns;
    // A bias holds one value per row and follows its matrix, so it is cut by keptRows alone.
    bool bias;
    int keptRows, keptColumns;
};

// Seeded full and hand-sliced weight lists for a layout, each ending in the same head_scale.
std::pair<std::vector<float>, std::vector<float>> fullAndSliced (const std::vector<Tensor>& layout, unsigned seed)
{
    // Starts at 1 for the head_scale that ends the list. A 3 x 4 matrix with bias, for example,
    // adds 12 + 3 = 15.
    size_t count = 1;
    for (const auto& t : layout)
        count += static_cast<size_t> (t.rows * t.columns + (t.bias ? t.rows : 0));
    // The values depend on the full shapes and the seed, not on what is kept. Layouts that differ
    // only in their kept sizes therefore share one full list, which lets tests cut the same
    // weights in several ways.
    const auto values = seededWeights (count, seed);

    std::vector<float> full, sliced;
    size_t next = 0;
    for (const auto& t : layout)
    {
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c)
            {
                full.push_back (values[next]);
                if (r < t.keptRows && c < t.keptColumns)
                    sliced.push_back (values[next]);
                // Advances for dropped values too, so the next tensor starts at its own weights.
                ++next;
            }
        for (int r = 0; t.bias && r < t.rows; ++r)
        {
            full.push_back (values[next]);
            if (r < t.keptRows)
                sliced.push_back (values[next]);
            ++next;
        }
    }
    full.push_back (values[next]);
    sliced.push_back (values[next]);
    return { full, sliced };
}

// One array with every kind of weight a layer can slice: a bottleneck, all three gating
// modes, head1x1 and all eight FiLM blocks (shift on and off).
json richArray (int channels, int bottleneck)
{
    // The three-entry lists give one value per layer: kernels 2, 3, 2 go with no gating, gated and
    // blended. The head1x1 has 2 outputs whatever the channel count, so slimming leaves its rows
    // whole. The head kernel is 1 because slicing refuses a longer one.
    return json {
        { "input_size", 1 },
        { "condition_size", 1 },
        { "channels", channels },
        { "bottleneck", bottleneck },
        { "head", { { "out_channels", 1 }, { "kernel_size", 1 }, { "bias", true } } },
        { "kernel_sizes", { 2, 3, 2 } },
        { "dilations", { 1, 2, 1 } },
        { "activation", "Tanh" },
        { "gating_mode", { "none", "gated", "blended" } },
        { "secondary_activation", "Sigmoid" },
        { "head1x1", { { "active", true }, { "out_channels", 2 }, { "groups", 1 } } },
        { "conv_pre_film", { { "shift", true } } },
        { "conv_post_film", { { "shift", false } } },
        { "input_mixin_pre_film", { { "shift", true } } },
        { "input_mixin_post_film", { { "shift", false } } },
        { "activation_pre_film", { { "shift", true } } },
        { "activation_post_film", { { "shift", false } } },
        { "layer1x1_post_film", { { "shift", true } } },
        { "head1x1_post_film", { { "shift", true } } },
    };
}

// The rich array's layout for M 6, B 4, H 2, one condition channel, slimmed to k 3
// (b = max(1, 3 * 4 / 6) = 2). Gated rows keep the first G*b of all G*B rows.
std::vector<Tensor> richLayoutSlicedToThree()
{
    std::vector<Tensor> layout = { { 6, 1, false, 3, 1 } }; // rechannel
    // G is 1 for the ungated layer and 2 for the gated and blended ones, whose convolution has two
    // outputs per bottleneck channel; K is the kernel size.
    const std::pair<int, int> gatesAndKernels[] = { { 1, 2 }, { 2, 3 }, { 2, 2 } };
    for (auto [G, K] : gatesAndKernels)
    {
        // The taps of one input channel lie side by side, so keeping 3 of 6 channels keeps the
        // first 3K columns: with G 2 and K 3 an 8 x 18 convolution becomes 4 x 9. A FiLM with
        // shift has two rows per channel, and the kept ones are the first 2k, not k from each
        // half. FiLMs on the condition or the head1x1 output keep their size because those widths
        // do not shrink.
        const std::vector<Tensor> layer = {
            { G * 4, 6 * K, true, G * 2, 3 * K }, // dilated convolution
            { G * 4, 1, false, G * 2, 1 },        // input mixin
            { 6, 4, true, 3, 2 },                 // layer1x1
            { 2, 4, true, 2, 2 },                 // head1x1
            { 12, 1, true, 6, 1 },                // conv_pre_film, shift
            { G * 4, 1, true, G * 2, 1 },         // conv_post_film
            { 2, 1, true, 2, 1 },                 // input_mixin_pre_film, copied whole
            { G * 4, 1, true, G * 2, 1 },         // input_mixin_post_film
            { G * 8, 1, true, G * 4, 1 },         // activation_pre_film, shift
            { 4, 1, true, 2, 1 },                 // activation_post_film
            { 12, 1, true, 6, 1 },                // layer1x1_post_film, shift
            { 4, 1, true, 4, 1 },                 // head1x1_post_film, copied whole
        };
        layout.insert (layout.end(), layer.begin(), layer.end());
    }
    layout.push_back ({ 1, 2, true, 1, 2 }); // head rechannel
    return layout;
}

// Two arrays without layer1x1 (so b = k): 1 -> 4 channels with head 3, then 4 -> 3 with
// a gated layer and head 1. Allowed counts [2, 4] and, without kwargs, [1, 2, 3].
json twoArrayConfig (int k0, int k1, bool withSlimmable)
{
    // The first array's head feeds the second array, so its size is k1, and the second array's
    // input is k0. Both ends of each link must change together, or the plain network would not
    // fit.
    json first = { { "input_size", 1 },      { "condition_size", 1 }, { "channels", k0 },  { "bottleneck", k0 },
                   { "head_size", k1 },      { "head_bias", true },   { "kernel_size", 2 }, { "dilations", { 1, 2 } },
                   { "activation", "Tanh" }, { "layer1x1", { { "active", false }, { "groups", 1 } } } };
    json second = { { "input_size", k0 },    { "condition_size", 1 }, { "channels", k1 },  { "bottleneck", k1 },
                    { "head_size", 1 },      { "head_bias", false },  { "kernel_size", 3 }, { "dilations", { 2 } },
                    { "activation", "ReLU" }, { "gating_mode", "gated" }, { "layer1x1", { { "active", false }, { "groups", 1 } } } };
    // The lists end in 4 and 3, so the slimmable form is built with those full counts; the plain
    // form takes any pair.
    if (withSlimmable)
    {
        first["slimmable"] = slimmable ({ 2, 4 });
        second["slimmable"] = sliceMethod;
    }
    return json { { "layers", { first, second } }, { "head_scale", 0.8 } };
}

std::vector<Tensor> twoArrayLayout (int k0, int k1)
{
    // The full shapes stay those of 4 and 3 channels, and k0 and k1 set only what is kept. With
    // (4, 3) both lists are equal at 181 weights; with (2, 1) the sliced one holds 43, head_scale
    // included.
    return {
        { 4, 1, false, k0, 1 },          // array 0 rechannel
        { 4, 8, true, k0, 2 * k0 },      // layer 0 convolution (2 taps)
        { 4, 1, false, k0, 1 },          // layer 0 mixin
        { 4, 8, true, k0, 2 * k0 },      // layer 1 convolution
        { 4, 1, false, k0, 1 },          // layer 1 mixin
        { 3, 4, true, k1, k0 },          // array 0 head: rows follow array 1's channels
        { 3, 4, false, k1, k0 },         // array 1 rechannel: columns follow array 0's channels
        { 6, 9, true, 2 * k1, 3 * k1 },  // gated convolution (3 taps)
        { 6, 1, false, 2 * k1, 1 },      // mixin
        { 1, 3, false, 1, k1 },          // array 1 head
    };
}

std::unique_ptr<nam::DSP> buildModel (const json& config, std::vector<float> weights)
{
    // Slimmable and plain models are created by the same call; the slimmable key in the config
    // makes the difference.
    return nam::create_dsp_from_json (modelObject ("WaveNet", config, std::move (weights)));
}

SlimmableWavenet& asSlimmable (nam::DSP& model)
{
    // The reference cast throws std::bad_cast if the factory built another type, so a wrong choice
    // of model stops the test.
    return dynamic_cast<SlimmableWavenet&> (model);
}

std::vector<double> afterReset (nam::DSP& model, const std::vector<double>& input)
{
    // Compared models both start from a reset at the same rate and block size, so that earlier
    // blocks do not enter the comparison.
    model.reset (48000.0, 64);
    return processInBlocks (model, input, 64);
}

std::unique_ptr<nam::DSP> twoArrayModel()
{
    // Seed 5 is repeated wherever a plain counterpart is built; another seed would compare
    // unrelated networks.
    return buildModel (twoArrayConfig (4, 3, true), fullAndSliced (twoArrayLayout (4, 3), 5).first);
}
} // namespace

TEST (SlimmableWavenet, slimmedNetworkEqualsAPlainWaveNetOfTheHandSlicedConfig)
{
    const auto input = testSignal (700);

    {
        SCOPED_TRACE ("rich array, 6 -> 3 channels");
        const auto [full, sliced] = fullAndSliced (richLayoutSlicedToThree(), 3);
        json config = { { "layers", { richArray (6, 4) } }, { "head_scale", 0.5 } };
        // Catches a tensor left out of the layout or given a wrong shape here, before it could
        // appear as a difference in sound.
        ASSERT_EQ (full.size(), wavenetWeightCount (config));

        config["layers"][0]["slimmable"] = slimmable ({ 3, 6 });
        auto model = buildModel (config, full);
        model->reset (48000.0, 64);
        // Two allowed counts and 0.2 give index floor(0.2 * 2) = 0, so 3 channels. The staged
        // network is made after the reset and runs without another one, so it has to arrive
        // already prepared.
        asSlimmable (*model).set_slimmable_size (0.2);
        const auto slimmed = processInBlocks (*model, input, 64);

        const json plainConfig = { { "layers", { richArray (3, 2) } }, { "head_scale", 0.5 } };
        auto plain = buildModel (plainConfig, sliced);
        const auto expected = afterReset (*plain, input);
        // Compares silence with the expected output to prove that output is not silent; otherwise
        // two silent networks would pass the next check.
        EXPECT_GT (relativeRms (std::vector<double> (input.size()), expected), 0.0);
        EXPECT_LT (relativeRms (slimmed, expected), 1e-6);
    }

    // Sizes 0, 0.5 and 1 select [2, 1], [4, 2] and the full [4, 3]: the first array's head
    // rows and the second's rechannel columns follow the neighbour's count.
    const std::array<std::tuple<double, int, int>, 3> rows = { { { 0.0, 2, 1 }, { 0.5, 4, 2 }, { 1.0, 4, 3 } } };
    for (const auto& [size, k0, k1] : rows)
    {
        SCOPED_TRACE ("two arrays, size " + std::to_string (size));
        const auto [full, sliced] = fullAndSliced (twoArrayLayout (k0, k1), 5);
        ASSERT_EQ (full.size(), wavenetWeightCount (twoArrayConfig (4, 3, false)));

        auto model = buildModel (twoArrayConfig (4, 3, true), full);
        auto& slim = asSlimmable (*model);
        EXPECT_EQ (slim.channels_for_size (size), (std::vector<int> { k0, k1 }));
        slim.set_slimmable_size (size);
        // The order is reversed from the first case: the size is chosen before any reset. At size
        // 1 nothing is staged, and the full network is compared with its plain twin.
        const auto slimmed = afterReset (*model, input);

        auto plain = buildModel (twoArrayConfig (k0, k1, false), sliced);
        EXPECT_LT (relativeRms (slimmed, afterReset (*plain, input)), 1e-6);
    }
}

TEST (SlimmableWavenet, sizeSelectsChannelsAndAvailableSizesListTheChanges)
{
    // Array 0 of 4 channels without kwargs allows [1, 2, 3, 4]; array 1 is not slimmable.
    json everyCount = twoArrayConfig (4, 2, false);
    // Only the first array may shrink; the second keeps its 2 channels at every size.
    everyCount["layers"][0]["slimmable"] = sliceMethod;
    auto first = buildWaveNet (everyCount);

    // [2, 4, 8] beside [16]: the Part's example for the size list.
    json lists = { { "layers",
                     { { { "input_size", 1 },
                         { "condition_size", 1 },
                         { "channels", 8 },
                         { "head_size", 16 },
                         { "head_bias", true },
                         { "kernel_size", 1 },
                         { "dilations", { 1 } },
                         { "activation", "Tanh" },
                         { "slimmable", slimmable ({ 2, 4, 8 }) } },
                       { { "input_size", 8 },
                         { "condition_size", 1 },
                         { "channels", 16 },
                         { "head_size", 1 },
                         { "head_bias", true },
                         { "kernel_size", 1 },
                         { "dilations", { 1 } },
                         { "activation", "Tanh" },
                         { "slimmable", slimmable ({ 16 }) } } } },
                   { "head_scale", 1.0 } };
    auto second = buildWaveNet (lists);

    // Comparisons with NaN are false, so it needs a defined result of its own instead of an
    // arbitrary index.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        nam::DSP* model;
        double size;
        std::vector<int> channels;
    };
    // With n allowed counts the entry is floor(size * n), capped at the last. For [1, 2, 3, 4],
    // 0.74 gives 2.96, so entry 2 and 3 channels; 0.75 gives entry 3 and 4 channels; 1.0 gives 4,
    // which is capped to 3.
    const std::vector<Row> rows = {
        { first.get(), 0.0, { 1, 2 } },   { first.get(), 0.5, { 3, 2 } },  { first.get(), 0.74, { 3, 2 } },
        { first.get(), 0.75, { 4, 2 } },  { first.get(), 1.0, { 4, 2 } },  { second.get(), 0.5, { 4, 16 } },
        { second.get(), 0.0, { 2, 16 } }, { second.get(), 1.0, { 8, 16 } },
        // Outside [0, 1]: below selects the first entry, above and NaN the last.
        { second.get(), -0.5, { 2, 16 } }, { second.get(), 2.0, { 8, 16 } }, { second.get(), nan, { 8, 16 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (asSlimmable (*row.model).channels_for_size (row.size), row.channels) << "size " << row.size;

    // The listed sizes are the points i / n where a count changes, here quarters for four counts.
    // The start at 0 is not listed.
    EXPECT_EQ (asSlimmable (*first).available_sizes(), (std::vector<double> { 0.25, 0.5, 0.75 }));
    // Three counts change at the thirds; the array with the single count 16 has no change to add.
    EXPECT_EQ (asSlimmable (*second).available_sizes(), (std::vector<double> { 1.0 / 3.0, 2.0 / 3.0 }));

    // Each selectable size builds and runs.
    for (double size : { 0.0, 0.3, 0.6, 1.0 })
    {
        // The four sizes take the first model through 1, 2, 3 and 4 channels and the second
        // through 2, 2, 4 and 8.
        asSlimmable (*first).set_slimmable_size (size);
        asSlimmable (*second).set_slimmable_size (size);
        // Its process calls make the staged network take over, so the chosen width really runs.
        afterReset (*first, testSignal (64));
        afterReset (*second, testSignal (64));
    }
}

TEST (SlimmableWavenet, slicedBottleneckFollowsTheLayer1x1)
{
    auto config = smallConfig();
    config["layers"][0]["channels"] = 16;
    config["layers"][0]["bottleneck"] = 8;
    // Takes a copy of the parsed array, so the config can be changed for the second case.
    const auto withLayer1x1 = nam::wavenet::parse_wavenet_config (config, 48000.0).layers.at (0);
    // With no layer1x1 there is nothing to map the bottleneck back to the channels, so the two
    // must be equal.
    config["layers"][0]["bottleneck"] = 16;
    config["layers"][0]["layer1x1"] = { { "active", false }, { "groups", 1 } };
    const auto without = nam::wavenet::parse_wavenet_config (config, 48000.0).layers.at (0);

    using nam::slimmable_wavenet::sliced_bottleneck;
    // The bottleneck shrinks in proportion, rounded down but never below 1: 3 * 8 / 16 is 1.5 and
    // becomes 1.
    EXPECT_EQ (sliced_bottleneck (withLayer1x1, 3), 1); // 24 / 16
    EXPECT_EQ (sliced_bottleneck (withLayer1x1, 1), 1); // max(1, 0)
    EXPECT_EQ (sliced_bottleneck (withLayer1x1, 8), 4);
    EXPECT_EQ (sliced_bottleneck (withLayer1x1, 16), 8);
    // Here the result is the channel count itself, for the same reason the full sizes are equal.
    EXPECT_EQ (sliced_bottleneck (without, 3), 3);
}

TEST (SlimmableWavenet, sliceWeightsKeepsTheTopLeftBlock)
{
    // A 3 x 4 matrix with bias, kept 2 x 3; the iterator passes the whole matrix.
    const std::vector<float> source = { 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 100, 101, 102, 99 };
    auto it = source.cbegin();
    std::vector<float> kept;
    // The sizes are passed as columns before rows, first the full pair 4 and 3, then the kept pair
    // 3 and 2.
    nam::slimmable_wavenet::slice_weights (it, 4, 3, 3, 2, true, kept);
    EXPECT_EQ (kept, (std::vector<float> { 0, 1, 2, 10, 11, 12, 100, 101 }));
    // 12 matrix values and 3 biases are consumed although 8 are kept. Stopping anywhere else would
    // shift each tensor read after this one; 99 marks the right place.
    EXPECT_EQ (*it, 99.0f);
}

// The steps build on each other: which counts run and which are staged carries over from one call
// to the next, so their order matters.
TEST (SlimmableWavenet, stagingCancellingAndTakeOver)
{
    auto model = twoArrayModel();
    auto& slim = asSlimmable (*model);
    EXPECT_EQ (model->warm_up_sample_count(), 0);
    EXPECT_EQ (model->num_input_channels(), 1);
    EXPECT_EQ (model->num_output_channels(), 1);

    slim.set_slimmable_size (1.0);
    EXPECT_FALSE (slim.has_staged_model()) << "the full counts run already";

    slim.set_slimmable_size (0.0);
    EXPECT_TRUE (slim.has_staged_model());
    slim.set_slimmable_size (1.0);
    EXPECT_FALSE (slim.has_staged_model()) << "asking for the running counts cancels";

    slim.set_slimmable_size (0.0);
    // 0.1 gives index 0 in both lists, so the request is again for [2, 1].
    slim.set_slimmable_size (0.1); // the same counts: stays staged
    EXPECT_TRUE (slim.has_staged_model());
    const auto input = testSignal (256);
    const auto slimmed = afterReset (*model, input);
    EXPECT_FALSE (slim.has_staged_model()) << "process takes the staged network over";
    slim.set_slimmable_size (0.0);
    EXPECT_FALSE (slim.has_staged_model()) << "now running";

    // reset reaches the running network but leaves the model's own rate and size alone.
    EXPECT_FALSE (model->has_sample_rate());
    EXPECT_EQ (model->get_max_buffer_size(), 0);

    // The same seed with counts [2, 1] gives exactly the weights the staged network should have
    // been cut to.
    const auto sliced = fullAndSliced (twoArrayLayout (2, 1), 5).second;
    auto plain = buildModel (twoArrayConfig (2, 1, false), sliced);
    EXPECT_LT (relativeRms (slimmed, afterReset (*plain, input)), 1e-6);

    // A staged network built after reset is reset with the remembered rate and size, and
    // set_warm_up_on_reset reaches it too.
    slim.set_slimmable_size (1.0);
    // Called after staging on purpose: the setting has to pass through to a network that is
    // already waiting.
    slim.set_warm_up_on_reset (false);
    EXPECT_TRUE (slim.has_staged_model());
    // No reset comes before this, so the output is right only if staging itself prepared the
    // network.
    const auto fullOutput = processInBlocks (*model, input, 64);
    auto fullPlain = buildModel (twoArrayConfig (4, 3, false), fullAndSliced (twoArrayLayout (4, 3), 5).first);
    fullPlain->reset (48000.0, 64);
    EXPECT_LT (relativeRms (fullOutput, processInBlocks (*fullPlain, input, 64)), 1e-6);
}

TEST (SlimmableWavenet, errorsAndTheirMessages)
{
    // One array of 4 channels, slimmable with every count.
    const auto base = []
    {
        // Builds a new config on each call, so one row's edit does not reach the next.
        auto config = smallConfig();
        config["layers"][0]["channels"] = 4;
        config["layers"][0]["slimmable"] = sliceMethod;
        return config;
    };
    const auto withTwoInputs = [] (json& c)
    {
        // Two groups need two channels to divide. Widening the input and the condition keeps such
        // a config valid at full size, so that only slicing can refuse it.
        c["in_channels"] = 2;
        c["layers"][0]["input_size"] = 2;
        c["layers"][0]["condition_size"] = 2;
    };
    const std::string prefix = "SlimmableWavenet: ";

    struct Row
    {
        const char* name;
        std::function<void (json&)> edit;
        bool atSize; // fails at set_slimmable_size (0) rather than at creation
        std::string kind;
        std::string message;
    };
    const std::vector<Row> rows = {
        { "empty method beside a routing array",
          [] (json& c)
          {
              // A copy, taken before the first array's head changes. Its input of 4 matches the
              // first array's channels and its 1 channel matches the new head_size, so the
              // slimmable method is the only thing refused.
              auto second = c["layers"][0];
              second["input_size"] = 4;
              second["channels"] = 1;
              second["slimmable"] = { { "method", "" } };
              c["layers"][0]["head_size"] = 1;
              c["layers"].push_back (second);
          },
          false, "runtime_error", prefix + "unsupported slimmable method ''" },
        { "unsorted", [] (json& c) { c["layers"][0]["slimmable"] = slimmable ({ 2, 1, 4 }); }, false, "runtime_error",
          prefix + "allowed_channels must be sorted ascending" },
        { "repeated count", [] (json& c) { c["layers"][0]["slimmable"] = slimmable ({ 2, 2, 4 }); }, false, "runtime_error",
          prefix + "allowed_channels must be sorted ascending" },
        { "last not full", [] (json& c) { c["layers"][0]["slimmable"] = slimmable ({ 1, 2 }); }, false, "runtime_error",
          prefix + "last allowed_channels entry must equal the full channel count for that array" },
        { "no allowed counts", [] (json& c) { c["layers"][0]["slimmable"] = slimmable ({}); }, false, "runtime_error",
          prefix + "at least one layer array must have allowed_channels" },
        { "post-stack head",
          [] (json& c) { c["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } }; },
          false, "runtime_error", prefix + "post-stack head is not supported" },
        { "non-numeric count", [] (json& c) { c["layers"][0]["slimmable"]["kwargs"] = { { "allowed_channels", { "two", 4 } } }; }, false,
          "json", "[json.exception.type_error.302] type must be number, but is string" },
        { "no input channels", [] (json& c) { c["in_channels"] = 0; }, false, "runtime_error", "Channel counts must be positive" },
        // Limits of slicing: the model builds and runs at full size, a smaller size fails.
        { "head kernel", [] (json& c) { c["layers"][0]["head"] = { { "out_channels", 1 }, { "kernel_size", 2 }, { "bias", true } }; },
          true, "runtime_error", prefix + "head rechannel kernel_size must be 1 (slimming with head kernel_size > 1 is not implemented)" },
        { "grouped input", [] (json& c) { c["layers"][0]["groups_input"] = 2; }, true, "runtime_error",
          prefix + "groups_input > 1 not supported" },
        { "grouped mixin",
          [&] (json& c)
          {
              withTwoInputs (c);
              c["layers"][0]["groups_input_mixin"] = 2;
          },
          true, "runtime_error", prefix + "groups_input_mixin > 1 not supported" },
        { "grouped layer1x1", [] (json& c) { c["layers"][0]["layer1x1"] = { { "active", true }, { "groups", 2 } }; }, true,
          "runtime_error", prefix + "layer1x1 groups > 1 not supported" },
        { "grouped head1x1", [] (json& c) { c["layers"][0]["head1x1"] = { { "active", true }, { "out_channels", 2 }, { "groups", 2 } }; },
          true, "runtime_error", prefix + "head1x1 groups > 1 not supported" },
        // Choices of this engine: a grouped FiLM stores fewer weights than a dense slice would
        // read, and an allowed count below 1 cannot be built.
        { "grouped film",
          [&] (json& c)
          {
              withTwoInputs (c);
              c["layers"][0]["conv_pre_film"] = { { "shift", false }, { "groups", 2 } };
          },
          true, "runtime_error", prefix + "FiLM groups > 1 not supported" },
        { "count zero", [] (json& c) { c["layers"][0]["slimmable"] = slimmable ({ 0, 4 }); }, true, "runtime_error",
          prefix + "channel count 0 for layer array 0 must be between 1 and 4" },
    };

    for (const auto& row : rows)
    {
        auto config = base();
        row.edit (config);
        // Creation fails before the weights are read; a size fails only on a model that
        // built at full size, so it gets the exact list.
        size_t count = 0;
        if (row.atSize)
        {
            auto plain = config;
            // The helper counts the weights of the plain network, which are the same ones the
            // slimmable model needs at full size.
            plain["layers"][0].erase ("slimmable");
            count = wavenetWeightCount (plain);
        }
        const auto model = modelObject ("WaveNet", config, seededWeights (count, 1));

        // Declared outside the lambda so that the model outlives the creation check and can then
        // be resized.
        std::unique_ptr<nam::DSP> built;
        const auto creation = thrownError ([&] { built = nam::create_dsp_from_json (model); });
        if (! row.atSize)
        {
            EXPECT_EQ (creation.kind, row.kind) << row.name;
            EXPECT_EQ (creation.message, row.message) << row.name;
            continue;
        }
        // Stops the test on a failure, because the lines below use the model that creation should
        // have returned.
        ASSERT_EQ (creation.kind, "none") << row.name << ": " << creation.message;
        built->reset (48000.0, 64); // runs the full network through its warm-up
        // Size 0 selects the first allowed count: 1 where each count is allowed, and the
        // impossible 0 in the last row.
        const auto staging = thrownError ([&] { asSlimmable (*built).set_slimmable_size (0.0); });
        EXPECT_EQ (staging.kind, row.kind) << row.name;
        EXPECT_EQ (staging.message, row.message) << row.name;
        // A refused size must leave nothing behind for process to take over.
        EXPECT_FALSE (asSlimmable (*built).has_staged_model()) << row.name;
    }

    // The full network's own weight-count check applies at creation.
    auto config = base();
    auto plain = config;
    plain["layers"][0].erase ("slimmable");
    const auto count = wavenetWeightCount (plain);
    // One weight short of the exact count, the smallest shortage there can be.
    EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (modelObject ("WaveNet", config, std::vector<float> (count - 1))); }),
               "Weight mismatch: provided " + std::to_string (count - 1) + " weights, but the model expects more.");
}

TEST (SlimmableWavenet, directCallsRefuseWhatCannotBeSliced)
{
    auto model = twoArrayModel();
    auto& slim = asSlimmable (*model);
    // Names the counts directly, past the mapping from a size, so the number and range of the
    // counts have to be checked in this call too.
    EXPECT_EQ (thrownMessage ([&] { slim.stage_channels ({ 2 }); }),
               "SlimmableWavenet: channel choice must hold one count per layer array (2), got 1");
    // The first count is valid and the second is above its array's 3, so the message has to name
    // array 1.
    EXPECT_EQ (thrownMessage ([&] { slim.stage_channels ({ 2, 5 }); }),
               "SlimmableWavenet: channel count 5 for layer array 1 must be between 1 and 3");
    EXPECT_FALSE (slim.has_staged_model());

    // A list that does not fit the layout is refused before a value is read.
    const auto arrays = nam::wavenet::parse_wavenet_config (twoArrayConfig (4, 3, false), 48000.0).layers;
    const auto full = fullAndSliced (twoArrayLayout (4, 3), 5).first;
    // Drops only the closing head_scale, leaving 180 of the 181 weights.
    const std::vector<float> shortList (full.begin(), full.end() - 1);
    EXPECT_EQ (thrownMessage ([&] { nam::slimmable_wavenet::slice_network_weights (arrays, { 2, 1 }, shortList); }),
               "SlimmableWavenet: weight list holds " + std::to_string (shortList.size()) + " weights, but slicing expects "
                   + std::to_string (full.size()));
    // Slicing copies values without arithmetic, so the lists must be equal exactly and no
    // tolerance is needed.
    EXPECT_EQ (nam::slimmable_wavenet::slice_network_weights (arrays, { 2, 1 }, full), fullAndSliced (twoArrayLayout (2, 1), 5).second);
}

TEST (SlimmableWavenet, processTakesOverAndRunsWithoutAllocatingOrLocking)
{
    auto model = twoArrayModel();
    auto& slim = asSlimmable (*model);
    // The reset comes first so that the network staged next is already sized for 256 frames;
    // process then has only to take it over.
    model->reset (48000.0, 256);
    slim.set_slimmable_size (0.0);
    ASSERT_TRUE (slim.has_staged_model());

    // The buffers are allocated before the guard exists, so their memory is not counted.
    std::vector<double> in (testSignal (256)), out (256);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };
    realtime::RealtimeGuard guard;
    // The first block does the takeover and the others run the new network, with lengths from a
    // single frame up to the prepared 256.
    for (int block : { 256, 1, 100, 255 })
        model->process (inputs, outputs, block);
    // Read before the checks, since the test framework may itself allocate or lock.
    const auto violations = guard.violations();
    EXPECT_FALSE (slim.has_staged_model());
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.locks, 0u);
}

// Run under ThreadSanitizer in CI: resizing on one thread while another processes.
TEST (SlimmableWavenet, resizingWhileAnotherThreadProcessesIsRaceFree)
{
    auto model = twoArrayModel();
    auto& slim = asSlimmable (*model);
    model->reset (48000.0, 64);

    std::atomic<bool> done { false };
    // Bad samples are counted on the audio thread and judged after the join, so the loop there
    // does no reporting.
    std::atomic<int> blocks { 0 }, badValues { 0 };
    std::thread audio (
        [&]
        {
            // The buffers belong to this thread alone; the model and the three atomics are all
            // that is shared.
            std::vector<double> in (testSignal (64)), out (64);
            double* inputs[] = { in.data() };
            double* outputs[] = { out.data() };
            while (! done.load())
            {
                model->process (inputs, outputs, 64);
                for (double value : out)
                    if (! std::isfinite (value))
                        badValues.fetch_add (1);
                blocks.fetch_add (1);
            }
        });

    const auto waitForABlock = [&]
    {
        // Returns once the count has moved on by at least one block, yielding in between so the
        // audio thread gets time to run.
        const int seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };
    // Makes sure the other thread is processing before the first resize; otherwise early requests
    // could pass with nobody running the model.
    waitForABlock();
    // Neighbours that select the same counts, such as the two 1.0 entries, cover repeated
    // requests; a return to the running counts covers cancelling.
    const double sizes[] = { 0.0, 0.6, 1.0, 0.3, 0.0, 1.0, 1.0, 0.5 };
    for (int i = 0; i < 400; ++i)
    {
        slim.set_slimmable_size (sizes[i % 8]);
        // Now and then let process take the staged network over before the next request.
        if (i % 3 == 2)
            waitForABlock();
    }
    done.store (true);
    // Joined before the checks and before the model goes away, since the thread uses both by
    // reference.
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (badValues.load(), 0);

    // The model's own idea of what runs stayed right: each size now runs exactly its counts.
    const auto input = testSignal (200);
    // The last request of the loop was size 0.5 without a wait, so whether it is staged or running
    // here depends on timing. The results below must not.
    for (double size : { 1.0, 0.0, 0.5, 1.0 })
    {
        slim.set_slimmable_size (size);
        const auto counts = slim.channels_for_size (size);
        // The hand-cut weights are made for the counts the model reports, so a network left over
        // from another request would differ in its output.
        const auto sliced = fullAndSliced (twoArrayLayout (counts[0], counts[1]), 5).second;
        auto plain = buildModel (twoArrayConfig (counts[0], counts[1], false), sliced);
        EXPECT_LT (relativeRms (afterReset (*model, input), afterReset (*plain, input)), 1e-6) << "size " << size;
    }
}
