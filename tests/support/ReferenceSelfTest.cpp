// Pins the reference implementation to hand-computed values, so that the engine
// tests that compare against it compare against the formulas themselves.

#include "models/Catalogue.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "models/ProbeSignal.h"
#include "models/Random.h"
#include "reference/Activation.h"
#include "reference/Container.h"
#include "reference/Conv.h"
#include "reference/ModelFactory.h"
#include "reference/WeightReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using nlohmann::json;
using reference::Activation;
using reference::Signal;

// Written out here instead of borrowed from the reference, so that the gate, LSTM and SiLU
// expectations do not rest on the code they test. SiLU at 1.0 is 1.0 * sigmoid(1.0), hence the
// bare call in the value table.
double sigmoid(double v)
{
    return 1.0 / (1.0 + std::exp(-v));
}

// Checks nothing, so a caller may pass an empty weight list where only the config matters, as the
// weight count tests do. The fixed rate of 48000 shows in the LSTM test, whose warm-up length
// follows from it.
json modelObject(const std::string& architecture, const json& config, const std::vector<double>& weights)
{
    return {{"version", "0.5.4"}, {"architecture", architecture}, {"config", config}, {"weights", weights},
            {"sample_rate", 48000}};
}

// A Signal is indexed by channel, then frame; this wraps the samples as channel 0, which the tests
// read back as y[0][t].
Signal mono(const std::vector<double>& samples)
{
    return Signal{samples};
}

TEST(ReferenceConv, KernelThreeDilationTwoOnARampReachesBackFourAndTwoFrames)
{
    // One channel in and out, kernel size 3, dilation 2, one group, with bias. The first three
    // weights are the taps from oldest to newest and the fourth is the bias. At frame 4 the ramp
    // gives 0.5 * 1 - 1.0 * 3 + 2.0 * 5 + 0.25 = 7.75.
    reference::Conv conv(1, 1, 3, 2, 1, true);
    reference::WeightReader reader({0.5, -1.0, 2.0, 0.25});
    conv.readWeights(reader, "conv");
    std::vector<double> ramp;
    for (int t = 0; t < 10; ++t)
        ramp.push_back(t + 1.0);
    const Signal y = conv.apply(mono(ramp));
    for (int t = 0; t < 10; ++t)
    {
        // Frames before the start of the signal count as zero, so frame 0 is just 2.0 * 1 + 0.25 =
        // 2.25.
        const auto x = [&](int i) { return i < 0 ? 0.0 : ramp[i]; };
        EXPECT_DOUBLE_EQ(y[0][t], 0.5 * x(t - 4) - 1.0 * x(t - 2) + 2.0 * x(t) + 0.25) << "frame " << t;
    }
}

TEST(ReferenceConv, WeightsFillTapsFastestThenColumnsThenRowsPerGroup)
{
    // Two inputs, one output, two taps. weight() takes tap, output, input: the list 1, 2, 3, 4
    // gives input 0 both its taps (1, 2) before input 1 gets its own (3, 4). Reading inputs first
    // would swap the 2 and the 3.
    reference::Conv taps(2, 1, 2, 1, 1, false);
    reference::WeightReader tapReader({1, 2, 3, 4});
    taps.readKernel(tapReader, "taps", reference::WeightRole::Kernel);
    EXPECT_EQ(taps.weight(0, 0, 0), 1);
    EXPECT_EQ(taps.weight(1, 0, 0), 2);
    EXPECT_EQ(taps.weight(0, 0, 1), 3);
    EXPECT_EQ(taps.weight(1, 0, 1), 4);

    // Two groups split four inputs and two outputs into blocks of two inputs by one output. Just
    // the four weights inside the blocks are stored, and weight() gives 0 for a pair that crosses
    // groups, such as output 0 with input 2.
    reference::Conv grouped(4, 2, 1, 1, 2, false);
    reference::WeightReader groupReader({1, 2, 3, 4});
    grouped.readKernel(groupReader, "grouped", reference::WeightRole::Kernel);
    const double expected[2][4] = {{1, 2, 0, 0}, {0, 0, 3, 4}};
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(grouped.weight(0, o, i), expected[o][i]) << o << "," << i;
}

TEST(ReferenceActivation, MatchesTheValueTable)
{
    struct Case
    {
        // Either a bare name or an object with a type and parameters; Activation::parse takes both
        // forms.
        json activation;
        double x;
        double y;
        double tolerance;
    };
    // The rows also pin defaults and precedence. LeakyHardtanh, accepted in two spellings, leaks
    // with slope 0.01 beyond its limits: with max_val 0.5, 1.5 gives 0.5 + 0.01 * 1.0 = 0.51, and
    // -3.0 falls below the default minimum of -1 to give -1.02. A PReLU with both negative_slope
    // and negative_slopes uses the single slope. Fasttanh is not clamped and goes slightly above 1
    // for large input.
    const std::vector<Case> cases{
        {"Fasttanh", 0.0, 0.0, 0.0},
        {"Fasttanh", 0.5, 0.46173, 5e-6},
        {"Fasttanh", 1.0, 0.76184, 5e-6},
        {"Fasttanh", 3.0, 0.99511, 5e-6},
        {"Fasttanh", 10.0, 1.00033, 5e-6},
        {"Fasttanh", 1000.0, 1.00794, 5e-6},
        {"Fasttanh", -0.5, -0.46173, 5e-6},
        {"Hardswish", -1.0, -1.0 / 3.0, 1e-7},
        {"Hardswish", 4.0, 4.0, 1e-6},
        {"Hardswish", 1.0, 4.0 / 6.0, 1e-7},
        {{{"type", "LeakyHardtanh"}, {"max_val", 0.5}}, 1.5, 0.51, 1e-7},
        {{{"type", "LeakyHardTanh"}, {"max_val", 0.5}}, -3.0, -1.02, 1e-7},
        {"LeakyReLU", -2.0, -0.02, 1e-9},
        {{{"type", "LeakyReLU"}, {"negative_slope", 0.25}}, -2.0, -0.5, 0.0},
        {{{"type", "PReLU"}, {"negative_slope", 0.25}, {"negative_slopes", {0.1, 0.2}}}, -1.0, -0.25, 0.0},
        {"Hardtanh", -3.0, -1.0, 0.0},
        {"Softsign", 3.0, 0.75, 1e-15},
        {"SiLU", 1.0, sigmoid(1.0), 1e-15},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Activation::parse(c.activation).apply(c.x, 0), c.y, c.tolerance)
            << c.activation.dump() << " at " << c.x;

    // At -4.0 Hardswish must give negative zero, as a negative input times a zero factor does.
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(Activation::parse("Hardswish").apply(-4.0, 0)));
    EXPECT_EQ(Activation::parse("Hardswish").apply(-4.0, 0), 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN handling is part of the definition and differs by function: ReLU turns NaN into 0, while
    // Hardtanh passes it on. Rewriting either with its comparisons the other way round can change
    // this.
    EXPECT_EQ(Activation::parse("ReLU").apply(nan, 0), 0.0);
    EXPECT_TRUE(std::isnan(Activation::parse("Hardtanh").apply(nan, 0)));

    // Slopes are chosen by channel, and a channel past the end of the list takes the last slope:
    // channel 5 of a three-slope list uses 0.3.
    const Activation prelu = Activation::parse({{"type", "PReLU"}, {"negative_slopes", {0.1, 0.2, 0.3}}});
    EXPECT_NEAR(prelu.apply(-1.0, 1), -0.2, 1e-7);
    EXPECT_NEAR(prelu.apply(-1.0, 5), -0.3, 1e-7);
    // Names are matched by case, so lower-case "tanh" is refused and not taken for "Tanh".
    EXPECT_THROW(Activation::parse("tanh"), std::runtime_error);
}

std::vector<double> roundedToFloat(std::vector<double> values)
{
    for (double& v : values)
        v = static_cast<double>(static_cast<float>(v));
    return values;
}

// A WaveNet of two one-channel layers of kernel size 1, written out by hand.
// Every value is exact in float; rows [1] are used by the gated and blended modes only.
struct TinyLayer
{
    double conv[2];
    double convBias[2];
    double mixin[2];
    // There is one value here even in the gated and blended modes, because the two rows have been
    // joined into one channel before layer1x1 sees them.
    double layer1x1;
    double layer1x1Bias;
};
const TinyLayer tinyLayers[2] = {
    {{0.75, -0.5}, {0.125, 0.25}, {0.5, 0.625}, 0.375, -0.0625},
    {{-1.25, 0.25}, {0.0625, -0.125}, {0.25, -0.375}, 0.5, 0.03125},
};
constexpr double tinyRechannel = 0.8125;
constexpr double tinyHead = 1.5;
constexpr double tinyHeadBias = -0.25;
// Deliberately different from the head_scale of 1.0 in the config of the gating test, so the
// expectation holds only if the scale comes from the end of the weight list.
constexpr double tinyHeadScale = 0.75;

// File order: rechannel; per layer conv kernel, conv bias, mixin, layer1x1, its bias; head, its bias; head_scale.
std::vector<double> tinyWeights(int rows)
{
    // `rows` is 1 without gating and 2 with it, and only the conv kernel, conv bias and mixin grow
    // with it. That makes 1 + 2 * 5 + 3 = 14 weights for one row and 1 + 2 * 8 + 3 = 20 for two.
    std::vector<double> w{tinyRechannel};
    for (const TinyLayer& l : tinyLayers)
    {
        w.insert(w.end(), l.conv, l.conv + rows);
        w.insert(w.end(), l.convBias, l.convBias + rows);
        w.insert(w.end(), l.mixin, l.mixin + rows);
        w.push_back(l.layer1x1);
        w.push_back(l.layer1x1Bias);
    }
    w.insert(w.end(), {tinyHead, tinyHeadBias, tinyHeadScale});
    return w;
}

TEST(ReferenceWaveNet, GatingModesFollowTheirFormulas)
{
    const std::vector<double> input{0.3, -0.5, 0.25, 0.9};
    for (const std::string mode : {"none", "gated", "blended"})
    {
        const json array = {{"input_size", 1}, {"condition_size", 1}, {"channels", 1}, {"kernel_size", 1},
                            {"dilations", {1, 1}}, {"activation", "Tanh"}, {"gating_mode", mode},
                            {"head_size", 1}, {"head_bias", true}};
        const json config = {{"layers", json::array({array})}, {"head_scale", 1.0}};
        const auto model = reference::makeModel(modelObject("WaveNet", config, tinyWeights(mode == "none" ? 1 : 2)));
        const Signal y = model->process(mono(input));
        for (std::size_t t = 0; t < input.size(); ++t)
        {
            // With kernel size 1 no frame depends on an earlier one, so the whole network can be
            // worked out frame by frame from this one sample.
            const double u = input[t];
            double x = tinyRechannel * u;
            double headSum = 0.0;
            for (const TinyLayer& l : tinyLayers)
            {
                // The mixin takes the raw input u, the condition, in both layers, while the kernel
                // takes x, which the layer before has changed. For u = 0.3 in the first layer, x
                // is 0.24375 and a = 0.1828125 + 0.125 + 0.15 = 0.4578125.
                const double a = l.conv[0] * x + l.convBias[0] + l.mixin[0] * u;
                const double b = l.conv[1] * x + l.convBias[1] + l.mixin[1] * u;
                // The second row b passes through a sigmoid, the default here since the config
                // names no gate activation. Gated mode multiplies by it; blended mode uses it to
                // mix the activated and the raw value, so b = 0 gives the midpoint of tanh(a) and
                // a.
                double z = std::tanh(a);
                if (mode == "gated")
                    z = std::tanh(a) * sigmoid(b);
                if (mode == "blended")
                    z = sigmoid(b) * std::tanh(a) + (1.0 - sigmoid(b)) * a;
                // The head collects z itself, before layer1x1, whereas the next layer gets the old
                // x plus the layer1x1 output. The final head weight, bias and scale are applied
                // once to the sum.
                headSum += z;
                x += l.layer1x1 * z + l.layer1x1Bias;
            }
            EXPECT_NEAR(y[0][t], (tinyHead * headSum + tinyHeadBias) * tinyHeadScale, 1e-15) << mode << " " << t;
        }
    }
}

TEST(ReferenceWaveNet, FilmWithShiftScalesAndShiftsByTheCondition)
{
    // One layer; conv_post_film with shift: y' = shift(u) + scale(u) * y.
    json array = {{"input_size", 1}, {"condition_size", 1}, {"channels", 1}, {"kernel_size", 1},
                  {"dilations", {1}}, {"activation", "ReLU"}, {"head_size", 1}, {"head_bias", false},
                  {"conv_post_film", json::object()}};
    // rechannel, conv w+b, mixin, layer1x1 w+b, FiLM kernel (scale row, shift row),
    // FiLM bias (scale, shift), head, head_scale
    const std::vector<double> w{2.0, 0.5, 0.25, 1.0, 3.0, 0.0, -1.0, 0.5, 1.5, -0.25, 2.0, 0.5};
    // The config's head_scale is 0.0 so that using it in place of the last weight, 0.5, would
    // silence the output. The layer1x1 weight of 3.0 cannot show in the result either, as there is
    // no second layer to receive it.
    const json model = modelObject("WaveNet", {{"layers", json::array({array})}, {"head_scale", 0.0}}, w);
    const auto net = reference::makeModel(model);
    for (const double u : {0.5, -0.75, 1.0})
    {
        const double y = 0.5 * (2.0 * u) + 0.25;
        // FiLM acts on the conv output before the mixin is added. For u = 0.5, y is 0.75, the
        // shift 0 and the scale 1, so filmed stays 0.75, z is 1.25 and the output 2.0 * 1.25 * 0.5
        // = 1.25. For u = -0.75 the sum is -2.5 and ReLU makes the output 0.
        const double filmed = (0.5 * u - 0.25) + (-1.0 * u + 1.5) * y;
        const double z = std::max(0.0, filmed + 1.0 * u);
        EXPECT_DOUBLE_EQ(net->process(mono({u}))[0][0], 2.0 * z * 0.5) << u;
    }
    EXPECT_EQ(reference::requiredWeightCount(model), w.size());
}

TEST(ReferenceWaveNet, WeightCountsAndReceptiveFieldsOfKnownShapes)
{
    // The weight list is left empty: the required count is worked out from the config alone.
    const auto count = [](const json& config) {
        return reference::requiredWeightCount(modelObject("WaveNet", config, {}));
    };
    EXPECT_EQ(count(testmodels::a2Config(3)), 1871u);
    EXPECT_EQ(count(testmodels::a2Config(8)), 12146u);
    EXPECT_EQ(count(testmodels::classicWaveNetConfig()), 13802u);

    // Unlike the count, this builds the network, and reference::makeModel refuses a list of the
    // wrong length, so the model needs a full set of generated weights.
    const auto warmUp = [](const json& config) {
        testmodels::ModelOptions options;
        options.normalise = false;
        return reference::makeModel(testmodels::makeModel("WaveNet", config, 1, options))->warmUpSampleCount();
    };
    EXPECT_EQ(warmUp(testmodels::a2Config(8)), 6347);
    EXPECT_EQ(warmUp(testmodels::classicWaveNetConfig()), 4093);
}

TEST(ReferenceWaveNet, ConfigsThatDoNotFitTogetherAreRefused)
{
    json array = testmodels::layerArray(1, 1, 4, 1);
    // Runs on an empty weight list, so the refusal has to come from the config while counting and
    // not from a length mismatch.
    const auto fails = [](json config) {
        const json model = modelObject("WaveNet", config, {});
        EXPECT_THROW(reference::requiredWeightCount(model), std::exception) << config.dump();
    };
    // Without layer1x1 nothing can turn 2 bottleneck channels back into the layer's 4, so the two
    // numbers would have to be equal.
    json wrongBottleneck = array;
    wrongBottleneck["bottleneck"] = 2;
    wrongBottleneck["layer1x1"] = {{"active", false}, {"groups", 1}};
    fails(testmodels::waveNetConfig({wrongBottleneck}));
    json badGroups = array;
    // Four channels cannot be divided into three groups.
    badGroups["groups_input"] = 3;
    fails(testmodels::waveNetConfig({badGroups}));
    json second = testmodels::layerArray(4, 1, 2, 1); // array 0's head_size is 1, not 2
    fails(testmodels::waveNetConfig({array, second}));

    // The weight list must fit exactly. Removing or adding a single value is the only change to
    // the generated model, and both directions must throw, so leftover weights are not ignored.
    const json model = testmodels::makeModel("WaveNet", testmodels::waveNetConfig({array}), 1);
    json shortList = model;
    shortList["weights"].erase(shortList["weights"].size() - 1);
    EXPECT_THROW(reference::makeModel(shortList), std::runtime_error);
    json longList = model;
    longList["weights"].push_back(0.0);
    EXPECT_THROW(reference::makeModel(longList), std::runtime_error);
}

TEST(ReferenceLstm, OneHiddenUnitStepsByTheGateEquations)
{
    // gate_weight rows i, f, g, o over [x, h]; gate_bias; h0; c0; head w; head b.
    const std::vector<double> w{0.5,   -0.25, 0.75, 0.5,  -1.0,   0.25, 0.5, 1.0,
                                0.125, 0.5,   -0.125, 0.0, 0.25, -0.375, 2.0, 0.5};
    const auto model = reference::makeModel(modelObject("LSTM", testmodels::lstmConfig(1, 1), w));
    const std::vector<double> input{0.5, -0.25, 1.0};
    const Signal y = model->process(mono(input));
    // The starting h and c come from the weight list, after the gate biases, and are not zero.
    // Starting from zero would already miss the first frame.
    double h = 0.25;
    double c = -0.375;
    for (std::size_t t = 0; t < input.size(); ++t)
    {
        const double x = input[t];
        // All four gates read the h of the previous frame. On the first frame, with x = 0.5 and h
        // = 0.25, they are i = 0.3125, f = 1.0, g = -0.5625 and o = 0.5.
        const double i = 0.5 * x - 0.25 * h + 0.125;
        const double f = 0.75 * x + 0.5 * h + 0.5;
        const double g = -1.0 * x + 0.25 * h - 0.125;
        const double o = 0.5 * x + 1.0 * h + 0.0;
        // The cell has to be updated before h, because h is taken from the new c.
        c = sigmoid(f) * c + sigmoid(i) * std::tanh(g);
        h = sigmoid(o) * std::tanh(c);
        EXPECT_NEAR(y[0][t], 2.0 * h + 0.5, 1e-15) << t;
    }
    // The warm-up is half a second of samples, 24000 at 48000 Hz. It is 1 when the rate is absent,
    // and a rate of 3 gives 1.5, which is cut down to 1 and not rounded up.
    EXPECT_EQ(model->warmUpSampleCount(), 24000);
    json noRate = modelObject("LSTM", testmodels::lstmConfig(1, 1), w);
    noRate.erase("sample_rate");
    EXPECT_EQ(reference::makeModel(noRate)->warmUpSampleCount(), 1);
    noRate["sample_rate"] = 3.0;
    EXPECT_EQ(reference::makeModel(noRate)->warmUpSampleCount(), 1);
}

TEST(ReferenceConvNet, BatchNormFoldsIntoScaleAndOffset)
{
    // conv taps (older, current), running mean, variance, weight, bias, eps, head w, head b.
    const std::vector<double> w{0.5, 2.0, 0.1, 0.0, 0.5, 0.2, 1e-5, 3.0, -0.1};
    const json config = testmodels::convNetConfig(1, {2}, true, "Tanh");
    // Rounding moves the head bias to -0.1f, about 1.5e-9 from -0.1 and far outside the 1e-12
    // tolerance, which is why the expected output casts it as well.
    const auto model = reference::makeModel(modelObject("ConvNet", config, roundedToFloat(w)));
    const std::vector<double> input{0.25, -0.5, 0.75, 1.0};
    const Signal y = model->process(mono(input));
    const double eps = static_cast<double>(1e-5f);
    // Normalising, (v - mean) / sqrt(variance + eps) * weight + bias, is rewritten as v * scale +
    // loc. The variance is zero here, so eps alone keeps the division finite and scale comes to
    // about 158.
    const double scale = 0.5 / std::sqrt(0.0 + eps);
    const double loc = 0.2 - scale * static_cast<double>(0.1f);
    for (std::size_t t = 0; t < input.size(); ++t)
    {
        // Dilation 2 puts the older tap two frames back, with zeros before the start. There is no
        // conv bias: with batch norm on, the weight list holds none.
        const double conv = 0.5 * (t >= 2 ? input[t - 2] : 0.0) + 2.0 * input[t];
        EXPECT_NEAR(y[0][t], 3.0 * std::tanh(conv * scale + loc) + static_cast<double>(-0.1f), 1e-12) << t;
    }
    // Two frames of reach plus the current one.
    EXPECT_EQ(model->warmUpSampleCount(), 3);
}

TEST(ReferenceSlimmable, SizesSelectChannelsAndSlicingShrinksTheBottleneck)
{
    const json model = testmodels::makeModel(
        "WaveNet", testmodels::waveNetConfig({testmodels::makeSlimmable(testmodels::layerArray(1, 1, 4, 1), {})}), 3);
    // With no list of allowed channel counts, each count from 1 to 4 can be chosen. Size 0.5 of 4
    // gives position 2 counted from zero, so 3 channels, and size 1.0 stays at the last position
    // instead of running past it.
    for (const auto& [size, channels] : std::vector<std::pair<double, int>>{{0.0, 1}, {0.5, 3}, {1.0, 4}})
        EXPECT_EQ(reference::slimmedModelObject(model, size)["config"]["layers"][0]["channels"], channels) << size;
    // These are the sizes at which the choice changes: four channel counts have three borders
    // between them.
    EXPECT_EQ(reference::availableSizes(model), (std::vector<double>{0.25, 0.5, 0.75}));

    // M 16, B 8, layer1x1 active: k 3 gives b = floor(24 / 16) = 1.
    json array = testmodels::makeSlimmable(testmodels::layerArray(1, 1, 16, 1), {3, 16});
    array["bottleneck"] = 8;
    const json wide = testmodels::makeModel("WaveNet", testmodels::waveNetConfig({array}), 7);
    const json slim = reference::slimmedModelObject(wide, 0.0);
    EXPECT_EQ(slim["config"]["layers"][0]["bottleneck"], 1);
    // Slicing has to shrink the config and the weight list together; a list that no longer matched
    // its config could not be built.
    EXPECT_EQ(slim["weights"].size(), reference::requiredWeightCount(slim));
    EXPECT_FALSE(slim["config"]["layers"][0].contains("slimmable"));

    // At full size the slimmable model is the plain network with the same weights.
    const json full = reference::slimmedModelObject(wide, 1.0);
    EXPECT_EQ(full["weights"], wide["weights"]);
    const Signal probe = testmodels::probeSignal(1, 256);
    // Compared without a tolerance, since both sides must perform the same arithmetic on the same
    // weights.
    EXPECT_EQ(reference::makeModel(wide, 1.0)->process(probe), reference::makeModel(full)->process(probe));
    EXPECT_EQ(reference::makeModel(wide)->warmUpSampleCount(), 0);
}

TEST(ReferenceContainer, SizeSelectsTheFirstSubmodelAboveIt)
{
    // A submodel's maximum is exclusive, so size 0.25 already selects index 1. When no maximum
    // lies above the size, as for 1.0 and 1.5, the last submodel is used. NaN compares false with
    // each maximum and ends there too.
    const std::vector<double> maxValues{0.25, 0.5, 1.0};
    const std::vector<std::pair<double, std::size_t>> cases{{0.0, 0}, {0.2, 0}, {0.25, 1}, {0.4, 1},
                                                            {0.5, 2}, {0.9, 2}, {1.0, 2}, {1.5, 2}};
    for (const auto& [size, index] : cases)
        EXPECT_EQ(reference::Container::selectIndex(maxValues, size), index) << size;
    EXPECT_EQ(reference::Container::selectIndex(maxValues, std::numeric_limits<double>::quiet_NaN()), 2u);

    // Three different architectures, so that picking the wrong submodel changes the output.
    const json lstm = testmodels::makeModel("LSTM", testmodels::lstmConfig(1, 3), 4);
    const json convNet = testmodels::makeModel("ConvNet", testmodels::convNetConfig(2, {1, 2}, false), 5);
    const json waveNet =
        testmodels::makeModel("WaveNet", testmodels::waveNetConfig({testmodels::layerArray(1, 1, 2, 1)}), 6);
    const json container = testmodels::makeModel(
        "SlimmableContainer", testmodels::containerConfig({{0.25, lstm}, {0.5, convNet}, {1.0, waveNet}}), 0);
    // The last maximum is not listed, because going past it selects nothing new.
    EXPECT_EQ(reference::availableSizes(container), (std::vector<double>{0.25, 0.5}));
    const Signal probe = testmodels::probeSignal(1, 512);
    EXPECT_EQ(reference::makeModel(container, 0.1)->process(probe), reference::makeModel(lstm)->process(probe));
    EXPECT_EQ(reference::makeModel(container)->process(probe), reference::makeModel(waveNet)->process(probe));
    // Size 0.3 selects the ConvNet, and the container reports that submodel's own warm-up:
    // dilations 1 and 2 with two taps each give 1 + 2 + 1 = 4.
    EXPECT_EQ(reference::makeModel(container, 0.3)->warmUpSampleCount(), 4);
}

TEST(TestModelRandom, SequenceIsTheStandardMersenneTwister)
{
    // 5489 is the default seed of the standard 32-bit generator and 3499211612 its well-known
    // first output. A different sequence would change the weights of the generated models.
    testmodels::Random random(5489u);
    EXPECT_EQ(random.nextBits(), 3499211612u);
    // A fresh generator, since the draw above has moved the first one on. unit() keeps the top 24
    // bits and divides by 2^24, giving about 0.8147 here; the result is below 1 and fits a float
    // exactly.
    testmodels::Random unit(5489u);
    EXPECT_EQ(unit.unit(), static_cast<double>(3499211612u >> 8) / 16777216.0);
}

// Every catalogue model builds, needs exactly the weights it carries, is causal
// within its receptive field, and gives a finite output of sensible level.
TEST(TestModelCatalogue, EveryModelIsWellFormedAndWellConditioned)
{
    for (const testmodels::NamedModel& entry : testmodels::catalogue())
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.model["weights"].size(), reference::requiredWeightCount(entry.model));
        const auto model = reference::makeModel(entry.model);
        const std::size_t frames = 4096;
        const Signal output = model->process(testmodels::probeSignal(model->inChannels(), frames));
        ASSERT_EQ(output.size(), static_cast<std::size_t>(model->outChannels()));
        double peak = 0.0;
        for (const auto& channel : output)
            for (const double value : channel)
            {
                // Must come before the peak is updated: std::max (peak, NaN) returns peak, so a
                // NaN would otherwise go unseen.
                ASSERT_TRUE(std::isfinite(value));
                peak = std::max(peak, std::fabs(value));
            }
        // The lower bound catches a model that is nearly silent and so would make comparisons
        // against it meaningless; the upper one catches a model that runs away.
        EXPECT_GT(peak, 0.01);
        EXPECT_LT(peak, 1.0);

        for (const double size : reference::availableSizes(entry.model))
        {
            // The listed sizes are borders, so half of one is a way to reach smaller variants:
            // borders 0.25 and 0.5 give sizes 0.125 and 0.25, which in a container select the
            // first and second submodels.
            const auto sized = reference::makeModel(entry.model, size / 2);
            for (const auto& channel : sized->process(testmodels::probeSignal(sized->inChannels(), 512)))
                for (const double value : channel)
                    ASSERT_TRUE(std::isfinite(value)) << "size " << size / 2;
        }
    }
}

TEST(TestModelCatalogue, OutputDependsOnlyOnTheReceptiveField)
{
    for (const testmodels::NamedModel& entry : testmodels::catalogue())
    {
        const auto model = reference::makeModel(entry.model);
        const int field = model->receptiveField();
        // Models that report no field are passed over, and the upper limit keeps the signals
        // short, at most 3 * 1000 + 10 frames.
        if (field == 0 || field > 1000)
            continue;
        SCOPED_TRACE(entry.name);
        // Leaves more than a full field of frames before the change and after its effect. A field
        // of 3 gives t0 = 8 and 19 frames; frames 8 to 10 may change, while 0 to 7 and 11 to 18
        // must not.
        const std::size_t t0 = static_cast<std::size_t>(field) + 5;
        const std::size_t frames = t0 + 2 * static_cast<std::size_t>(field) + 5;
        Signal input = testmodels::probeSignal(model->inChannels(), frames);
        const Signal before = model->process(input);
        for (auto& channel : input)
            channel[t0] += 0.25;
        // The same model processes both signals, so the frames before t0 can agree only if the
        // second call starts from the same state as the first.
        const Signal after = model->process(input);
        for (std::size_t c = 0; c < before.size(); ++c)
            for (std::size_t t = 0; t < frames; ++t)
            {
                // The field counts the current frame, so the last frame that may differ is t0 +
                // field - 1. Frames inside the window are left unchecked, which makes the field an
                // upper bound on the model's reach.
                if (t < t0 || t >= t0 + static_cast<std::size_t>(field))
                {
                    ASSERT_EQ(before[c][t], after[c][t]) << "frame " << t;
                }
            }
    }
}
} // namespace
