/*
 * Builds a fixed list of named test models from one recipe and serves it whole, by single name, or
 * as names alone. The add functions write JSON configs, many of them a small base with one or a
 * few settings changed, and hand them to a Builder, which makes the models or leaves them null.
 * Order matters in build, because the containers reuse models that earlier steps added. Full
 * models are made or read from the cache file at most once per process and then kept, while
 * listing names walks the recipe afresh and touches neither.
 */
#include "models/Catalogue.h"

#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "models/Random.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace testmodels
{
namespace
{
using nlohmann::json;
using Edit = std::function<void(json& array)>;

// Walks the catalogue's recipe. Making a model runs the reference engine over it, so a
// builder that only lists names (for test parameter lists, read when a test binary merely
// lists its tests) makes no model and leaves every entry's model null.
class Builder
{
public:
    explicit Builder(bool makeModels) : makeModels_(makeModels) {}

    // Adds a model whose weights are seeded from `seedName` (default: its own name),
    // so that entries which must share weights can name the same seed.
    void add(const std::string& name, const std::string& architecture, const json& config,
             const std::string& seedName = {}, ModelOptions options = {})
    {
        // Overwrites whatever name the caller's options hold, so callers set only the other
        // fields.
        options.name = name;
        // wavenet_stereo passes no seed name and is seeded from its own, while a2_3ch_general
        // passes a2_3ch and gets that entry's seed. Renaming an entry that has no seed name
        // therefore changes its weights.
        const std::string seed = seedName.empty() ? name : seedName;
        entries_.push_back({name, make(architecture, config, seed, options)});
    }

    // A model with the weights seeded from `seedName`, or null when only names are listed.
    json make(const std::string& architecture, const json& config, const std::string& seedName,
              ModelOptions options) const
    {
        if (!makeModels_)
            return nullptr;
        // The seed depends on the name and not on the position, so adding or moving entries leaves
        // the other models' weights as they were.
        return makeModel(architecture, config, seedFromName(seedName.c_str()), options);
    }

    // Searches the entries added so far, and the first of two equal names wins. The reference
    // points into entries_, so it must be used before the next add, which may move the vector's
    // storage.
    const json& model(const std::string& name) const
    {
        for (const NamedModel& entry : entries_)
            if (entry.name == name)
                return entry.model;
        // Names are recorded even when no models are made, so a misspelt name, or one added too
        // late, already fails while the tests are being listed.
        throw std::out_of_range("testmodels: no catalogue entry " + name);
    }

    // Empties the builder, so it comes last.
    std::vector<NamedModel> take() { return std::move(entries_); }

private:
    bool makeModels_;
    // Kept in the order of the add calls, which becomes the order of the catalogue and of its
    // names.
    std::vector<NamedModel> entries_;
};

// The small mono WaveNet most variants start from: one array of 4 channels.
json mono(const Edit& edit)
{
    json array = layerArray(1, 1, 4, 1);
    // Each call edits a fresh array before it is wrapped, so no entry's changes reach another.
    edit(array);
    return waveNetConfig({array});
}

// Makes a model to be embedded in another one. It goes through make and not add, so it gets no
// catalogue entry of its own, and the seed name serves as its name as well. In a names-only walk
// the result is null.
json nestedModel(const Builder& b, const std::string& seedName, const std::string& architecture, const json& config)
{
    ModelOptions options;
    options.name = seedName;
    return b.make(architecture, config, seedName, options);
}

// A small WaveNet with one input and `outChannels` outputs, for condition_dsp.
json conditionWaveNet(const Builder& b, int outChannels)
{
    // outChannels has to equal the condition size of the array that uses this model:
    // wavenet_film_grouped passes 2 to layerArray and asks for 2 here.
    json array = layerArray(1, 1, 3, outChannels);
    array["dilations"] = {1, 2};
    // The name holds the output count, so the entries that ask for 2 outputs embed the same model
    // with the same weights, and the 4-output one is seeded apart.
    return nestedModel(b, "condition_wavenet_" + std::to_string(outChannels), "WaveNet", waveNetConfig({array}));
}

void addWaveNetActivations(Builder& b)
{
    // A plain string names an activation without parameters, and an object carries them beside its
    // type. leakyrelu_default and leakyhardtanh_alias give none, which leaves the values to the
    // reader's defaults; the alias also differs in the capital T. The four slopes of prelu match
    // the 4 channels of mono's array, so a change of that width has to change them too. per_layer
    // mixes both forms in one list.
    const std::vector<std::pair<std::string, json>> activations{
        {"tanh", "Tanh"},
        {"hardtanh", "Hardtanh"},
        {"fasttanh", "Fasttanh"},
        {"relu", "ReLU"},
        {"leakyrelu", {{"type", "LeakyReLU"}, {"negative_slope", 0.2}}},
        {"leakyrelu_default", "LeakyReLU"},
        {"prelu", {{"type", "PReLU"}, {"negative_slopes", {0.05, 0.1, 0.2, 0.3}}}},
        {"prelu_single", {{"type", "PReLU"}, {"negative_slope", 0.25}}},
        {"sigmoid", "Sigmoid"},
        {"silu", "SiLU"},
        {"hardswish", "Hardswish"},
        {"leakyhardtanh",
         {{"type", "LeakyHardtanh"}, {"min_val", -0.5}, {"max_val", 0.5}, {"min_slope", 0.1}, {"max_slope", 0.05}}},
        {"leakyhardtanh_alias", {{"type", "LeakyHardTanh"}}},
        {"softsign", "Softsign"},
        {"per_layer", json::array({"Tanh", "ReLU", {{"type", "LeakyReLU"}, {"negative_slope", 0.1}}})},
    };
    for (const auto& entry : activations)
    {
        // Named, not a structured binding: clang 14 lets no lambda capture one.
        const json& activation = entry.second;
        // Capturing by reference works because mono runs the edit before it returns.
        b.add("wavenet_activation_" + entry.first, "WaveNet", mono([&](json& a) { a["activation"] = activation; }));
    }
}

void addWaveNetGating(Builder& b)
{
    b.add("wavenet_gating_gated", "WaveNet", mono([](json& a) { a["gating_mode"] = "gated"; }));
    b.add("wavenet_gating_gated_secondary", "WaveNet", mono([](json& a) {
              a["gating_mode"] = "gated";
              a["secondary_activation"] = "Softsign";
          }));
    b.add("wavenet_gating_blended", "WaveNet", mono([](json& a) { a["gating_mode"] = "blended"; }));
    b.add("wavenet_gating_blended_secondary", "WaveNet", mono([](json& a) {
              a["gating_mode"] = "blended";
              a["secondary_activation"] = {{"type", "LeakyHardtanh"}, {"min_val", 0.0}, {"max_val", 1.0}};
          }));
    b.add("wavenet_gating_per_layer", "WaveNet", mono([](json& a) {
              // The two lists go together by position: the second layer is gated with Sigmoid, the
              // third blended with Fasttanh. The first has a secondary activation although its
              // mode is none.
              a["gating_mode"] = {"none", "gated", "blended"};
              a["secondary_activation"] = {"ReLU", "Sigmoid", "Fasttanh"};
          }));
    b.add("wavenet_gating_per_layer_one_secondary", "WaveNet", mono([](json& a) {
              a["gating_mode"] = {"gated", "none", "blended"};
              // One value for the whole array, while the modes above are still a list.
              a["secondary_activation"] = "Hardtanh";
          }));
    // Selects gating with a boolean key in place of the gating_mode string, once for each value.
    b.add("wavenet_gating_legacy_gated", "WaveNet", mono([](json& a) { a["gated"] = true; }));
    b.add("wavenet_gating_legacy_ungated", "WaveNet", mono([](json& a) { a["gated"] = false; }));
    b.add("wavenet_gating_gated_bottleneck", "WaveNet", mono([](json& a) {
              // The bottleneck is half the channel count, so code that takes one size for the
              // other does not get by on equal numbers.
              a["channels"] = 6;
              a["bottleneck"] = 3;
              a["gating_mode"] = "gated";
          }));
}

void addWaveNetFilm(Builder& b)
{
    const std::vector<std::string> positions{"conv_pre",       "conv_post",       "input_mixin_pre",
                                             "input_mixin_post", "activation_pre", "activation_post",
                                             "layer1x1_post",  "head1x1_post"};
    // Eight positions, each with and without shift, give sixteen entries: conv_pre yields
    // wavenet_film_conv_pre and wavenet_film_conv_pre_noshift.
    for (const std::string& position : positions)
        for (const bool shift : {true, false})
        {
            const std::string name = "wavenet_film_" + position + (shift ? "" : "_noshift");
            b.add(name, "WaveNet", mono([&](json& a) {
                      // The empty object turns the FiLM on and leaves shift to its default. Both
                      // arms are spelled as json because the conditional operator needs a common
                      // type.
                      a[position + "_film"] = shift ? json::object() : json{{"shift", false}};
                      // This FiLM works on the output of the head1x1, so that has to be switched
                      // on for this position.
                      if (position == "head1x1_post")
                          a["head1x1"] = {{"active", true}, {"out_channels", 3}, {"groups", 1}};
                  }));
        }
    // layer1x1_post_film acts in blended mode only; in the others it just consumes weights.
    b.add("wavenet_film_layer1x1_post_blended", "WaveNet", mono([](json& a) {
              a["gating_mode"] = "blended";
              a["layer1x1_post_film"] = json::object();
          }));
    b.add("wavenet_film_layer1x1_post_gated", "WaveNet", mono([](json& a) {
              a["gating_mode"] = "gated";
              a["layer1x1_post_film"] = {{"shift", false}};
          }));
    b.add("wavenet_film_inactive", "WaveNet", mono([](json& a) {
              // Two ways of saying off: a plain false, and an object whose active flag is false
              // although it also asks for a shift.
              a["conv_pre_film"] = false;
              a["activation_post_film"] = {{"active", false}, {"shift", true}};
          }));
    b.add("wavenet_film_all", "WaveNet", mono([](json& a) {
              // Blended mode and the head1x1 are both needed here, or the FiLMs after the layer1x1
              // and the head1x1 would have nothing to act on. The two loops then cover all eight
              // positions, four with the default shift and four without.
              a["gating_mode"] = "blended";
              a["head1x1"] = {{"active", true}, {"out_channels", 2}, {"groups", 1}};
              for (const char* key : {"conv_pre_film", "input_mixin_post_film", "activation_post_film",
                                      "head1x1_post_film"})
                  a[key] = json::object();
              for (const char* key : {"conv_post_film", "input_mixin_pre_film", "activation_pre_film",
                                      "layer1x1_post_film"})
                  a[key] = {{"shift", false}};
          }));
    // Grouped FiLM needs a condition of at least two channels: a nested 2-output model.
    json array = layerArray(1, 2, 4, 1);
    // Two groups must divide every width they meet: the 2 condition channels, the 4 layer channels
    // and the head1x1's outputs, which is why it has 4 of them here and not the 3 used above.
    array["head1x1"] = {{"active", true}, {"out_channels", 4}, {"groups", 1}};
    array["conv_pre_film"] = {{"groups", 2}};
    array["conv_post_film"] = {{"groups", 2}, {"shift", false}};
    array["input_mixin_pre_film"] = {{"groups", 2}};
    array["activation_post_film"] = {{"groups", 2}};
    array["head1x1_post_film"] = {{"groups", 2}, {"shift", false}};
    json config = waveNetConfig({array});
    config["condition_dsp"] = conditionWaveNet(b, 2);
    b.add("wavenet_film_grouped", "WaveNet", config);
}

void addWaveNetOneByOnes(Builder& b)
{
    b.add("wavenet_layer1x1_off", "WaveNet",
          mono([](json& a) { a["layer1x1"] = {{"active", false}, {"groups", 1}}; }));
    b.add("wavenet_layer1x1_grouped", "WaveNet",
          mono([](json& a) { a["layer1x1"] = {{"active", true}, {"groups", 2}}; }));
    b.add("wavenet_head1x1", "WaveNet",
          mono([](json& a) { a["head1x1"] = {{"active", true}, {"out_channels", 3}, {"groups", 1}}; }));
    // Both sides of a grouped convolution must divide by its groups: 4 channels in and 4 out, by
    // 2. The 3 outputs of the entry before would not.
    b.add("wavenet_head1x1_grouped", "WaveNet",
          mono([](json& a) { a["head1x1"] = {{"active", true}, {"out_channels", 4}, {"groups", 2}}; }));
    b.add("wavenet_head1x1_gated", "WaveNet", mono([](json& a) {
              a["gating_mode"] = "gated";
              a["head1x1"] = {{"active", true}, {"out_channels", 2}, {"groups", 1}};
          }));
}

void addWaveNetGroups(Builder& b)
{
    b.add("wavenet_groups_input", "WaveNet", mono([](json& a) { a["groups_input"] = 2; }));
    b.add("wavenet_groups_input_gated", "WaveNet", mono([](json& a) {
              a["groups_input"] = 2;
              a["gating_mode"] = "gated";
          }));
    // The input mixin convolves the condition, so two groups need a condition of 2 channels. The
    // network's own input has two channels as well, which the second argument of waveNetConfig
    // states.
    json stereo = layerArray(2, 2, 4, 1);
    stereo["groups_input_mixin"] = 2;
    b.add("wavenet_groups_input_mixin", "WaveNet", waveNetConfig({stereo}, 2));

    // Every convolution depthwise: channels = condition = groups = 4.
    json depthwise = layerArray(1, 4, 4, 1);
    depthwise["groups_input"] = 4;
    depthwise["groups_input_mixin"] = 4;
    depthwise["layer1x1"] = {{"active", true}, {"groups", 4}};
    depthwise["head1x1"] = {{"active", true}, {"out_channels", 4}, {"groups", 4}};
    json config = waveNetConfig({depthwise});
    // The network itself still takes one input; the nested model widens it to the 4 condition
    // channels that four groups need.
    config["condition_dsp"] = conditionWaveNet(b, 4);
    b.add("wavenet_depthwise", "WaveNet", config);
}

void addWaveNetShapes(Builder& b)
{
    // With a kernel of 1 a layer sees only the current sample, so dilation has no effect and the
    // array needs no history.
    b.add("wavenet_kernel1", "WaveNet", mono([](json& a) {
              a["kernel_size"] = 1;
              a["dilations"] = {1, 1};
          }));
    // Looks back 1 + 2 + 4 + 8 = 15 samples, for a receptive field of 16.
    b.add("wavenet_kernel2", "WaveNet", mono([](json& a) {
              a["kernel_size"] = 2;
              a["dilations"] = {1, 2, 4, 8};
          }));
    b.add("wavenet_kernel_sizes_mixed", "WaveNet", mono([](json& a) {
              // The single size goes, so that only the list can decide. Sizes and dilations pair
              // up by position, and a layer looks back (kernel - 1) * dilation samples: 0 + 3 + 4
              // + 28 = 35 in all.
              a.erase("kernel_size");
              a["kernel_sizes"] = {1, 2, 3, 5};
              a["dilations"] = {1, 3, 2, 7};
          }));
    // The dilations add up to 336, so a kernel of k looks back (k - 1) * 336 samples: a test of
    // long histories.
    b.add("wavenet_large_dilations", "WaveNet", mono([](json& a) { a["dilations"] = {16, 64, 256}; }));
    b.add("wavenet_head_kernel", "WaveNet", mono([](json& a) {
              // The head looks back as well here: (4 - 1) * 2 = 6 samples on top of those of the
              // layers.
              a["head"] = {{"out_channels", 1}, {"kernel_size", 4}, {"head_dilation", 2}, {"bias", true}};
          }));
    b.add("wavenet_head_nobias", "WaveNet", mono([](json& a) { a["head"]["bias"] = false; }));
    b.add("wavenet_legacy_head", "WaveNet", mono([](json& a) {
              // The head's size and bias stand as flat keys on the array, and the head object is
              // removed so that they are what remains.
              a.erase("head");
              a["head_size"] = 1;
              a["head_bias"] = true;
          }));
    b.add("wavenet_legacy_head_null", "WaveNet", mono([](json& a) {
              // A null head is still a present key: contains() finds it, unlike the erased one
              // above, so a reader has to test for null as well.
              a["head"] = nullptr;
              a["head_size"] = 1;
              a["head_bias"] = false;
          }));
    b.add("wavenet_bottleneck", "WaveNet", mono([](json& a) {
              a["channels"] = 6;
              a["bottleneck"] = 3;
          }));
    json stereo = layerArray(2, 2, 4, 2);
    b.add("wavenet_stereo", "WaveNet", waveNetConfig({stereo}, 2));
    ModelOptions noRate;
    // Leaves the optional rate empty. The edit below changes nothing and the empty seed name keeps
    // the default, so the missing rate is what sets this entry apart.
    noRate.sampleRate.reset();
    b.add("wavenet_without_sample_rate", "WaveNet", mono([](json&) {}), {}, noRate);
}

void addWaveNetArrays(Builder& b)
{
    // The sizes chain from array to array: the 4 channels of the first are the second's input, and
    // the first's 3 head outputs equal the second's 3 channels. The three arrays below do the same
    // with 6 and 4, then 4 and 2. Changing one width means changing its partner.
    json first = layerArray(1, 1, 4, 3);
    json second = layerArray(4, 1, 3, 1);
    second["dilations"] = {1, 2};
    b.add("wavenet_two_arrays", "WaveNet", waveNetConfig({first, second}));

    json a0 = layerArray(1, 1, 6, 4);
    a0["kernel_size"] = 2;
    a0["dilations"] = {1, 2, 4, 8};
    json a1 = layerArray(6, 1, 4, 2);
    a1["gating_mode"] = "gated";
    a1["head1x1"] = {{"active", true}, {"out_channels", 4}, {"groups", 1}};
    json a2 = layerArray(4, 1, 2, 1);
    a2.erase("kernel_size");
    a2["kernel_sizes"] = {3, 1};
    a2["dilations"] = {3, 1};
    a2["activation"] = "ReLU";
    b.add("wavenet_three_arrays", "WaveNet", waveNetConfig({a0, a1, a2}));

    b.add("wavenet_classic", "WaveNet", classicWaveNetConfig());
}

void addWaveNetPostStackHead(Builder& b)
{
    // This head belongs to the whole config and follows the last array; the head set in the shape
    // entries sits inside an array. Its kernel_sizes list has one number for each stage.
    json one = waveNetConfig({layerArray(1, 1, 4, 2)});
    one["head"] = {{"channels", 4}, {"out_channels", 1}, {"kernel_sizes", {1}}, {"activation", "Tanh"}};
    b.add("wavenet_post_head_one_stage", "WaveNet", one);

    json three = waveNetConfig({layerArray(1, 1, 4, 3)});
    // in_channels repeats the array's 3 head outputs, while the other two entries leave it out.
    // The three stages look back 2 + 0 + 1 = 3 samples.
    three["head"] = {{"in_channels", 3}, {"channels", 6}, {"out_channels", 1}, {"kernel_sizes", {3, 1, 2}},
                     {"activation", "ReLU"}};
    b.add("wavenet_post_head", "WaveNet", three);

    json stereoOut = waveNetConfig({layerArray(1, 1, 4, 2)});
    // Two outputs from a network with one input: the channel count changes in the head, not in the
    // layers.
    stereoOut["head"] = {{"channels", 3}, {"out_channels", 2}, {"kernel_sizes", {2, 2}},
                         {"activation", {{"type", "LeakyReLU"}, {"negative_slope", 0.1}}}};
    b.add("wavenet_post_head_stereo_out", "WaveNet", stereoOut);
}

void addWaveNetConditions(Builder& b)
{
    // In each of these three the nested model's output count equals the outer array's condition
    // size: 2 for the WaveNet, 3 for the LSTM, 2 for the ConvNet.
    json withWaveNet = waveNetConfig({layerArray(1, 2, 4, 1)});
    withWaveNet["condition_dsp"] = conditionWaveNet(b, 2);
    b.add("wavenet_condition_wavenet", "WaveNet", withWaveNet);

    json withLstm = waveNetConfig({layerArray(1, 3, 4, 1)});
    withLstm["condition_dsp"] = nestedModel(b, "condition_lstm", "LSTM", lstmConfig(1, 4, 1, 3));
    b.add("wavenet_condition_lstm", "WaveNet", withLstm);

    json withConvNet = waveNetConfig({layerArray(1, 2, 4, 1)});
    withConvNet["condition_dsp"] =
        nestedModel(b, "condition_convnet", "ConvNet", convNetConfig(3, {1, 2}, false, "Tanh", 1, 1, 2));
    b.add("wavenet_condition_convnet", "WaveNet", withConvNet);
}

void addA2(Builder& b)
{
    for (const int channels : {3, 8})
    {
        const std::string name = "a2_" + std::to_string(channels) + "ch";
        b.add(name, "WaveNet", a2Config(channels));
        // Near misses of the fast-path shape test with the same weights: the general
        // reader builds the same network from them.
        json general = a2Config(channels);
        // Each width loses a different key, so both omissions are tried.
        if (channels == 3)
            general["layers"][0].erase("layer1x1");
        else
            general["layers"][0].erase("bottleneck");
        // Passing the plain entry's name as the seed lets a test expect equal output from the two.
        // That holds only while the erased key's default describes the same network, so choose
        // another key with care.
        b.add(name + "_general", "WaveNet", general, name);
    }
}

void addSlimmable(Builder& b)
{
    // Base of several variants below, each of which copies it before changing anything. The width
    // lists given for it end in its full 8 channels.
    json single = layerArray(1, 1, 8, 1);
    single["dilations"] = {1, 2, 4, 8};
    b.add("slimmable_wavenet", "WaveNet", waveNetConfig({makeSlimmable(single, {2, 4, 8})}));
    // An empty list leaves the choice of allowed widths to the default.
    b.add("slimmable_default_allowed", "WaveNet", waveNetConfig({makeSlimmable(layerArray(1, 1, 4, 1), {})}));

    json gated = single;
    gated["gating_mode"] = "gated";
    b.add("slimmable_gated", "WaveNet", waveNetConfig({makeSlimmable(gated, {2, 4, 8})}));

    json bottleneck = single;
    bottleneck["bottleneck"] = 4;
    // Includes 3 and 6, so widths that are not powers of two are met too.
    b.add("slimmable_bottleneck", "WaveNet", waveNetConfig({makeSlimmable(bottleneck, {3, 6, 8})}));

    json noLayer1x1 = layerArray(1, 1, 6, 1);
    noLayer1x1["layer1x1"] = {{"active", false}, {"groups", 1}};
    b.add("slimmable_layer1x1_off", "WaveNet", waveNetConfig({makeSlimmable(noLayer1x1, {2, 6})}));

    json head1x1 = single;
    head1x1["head1x1"] = {{"active", true}, {"out_channels", 2}, {"groups", 1}};
    b.add("slimmable_head1x1", "WaveNet", waveNetConfig({makeSlimmable(head1x1, {4, 8})}));

    json film = single;
    film["gating_mode"] = "blended";
    film["head1x1"] = {{"active", true}, {"out_channels", 2}, {"groups", 1}};
    // Splits the positions differently from wavenet_film_all: input_mixin_pre, for one, has a
    // shift here and none there. Between the two entries more pairings get tried.
    for (const char* key : {"conv_pre_film", "input_mixin_pre_film", "activation_pre_film", "layer1x1_post_film"})
        film[key] = json::object();
    for (const char* key : {"conv_post_film", "input_mixin_post_film", "activation_post_film", "head1x1_post_film"})
        film[key] = {{"shift", false}};
    b.add("slimmable_film", "WaveNet", waveNetConfig({makeSlimmable(film, {2, 4, 8})}));

    json conditioned = waveNetConfig({makeSlimmable(layerArray(1, 2, 6, 1), {3, 6})});
    conditioned["condition_dsp"] = conditionWaveNet(b, 2);
    b.add("slimmable_condition", "WaveNet", conditioned);

    json first = layerArray(1, 1, 8, 4);
    json second = layerArray(8, 1, 4, 1);
    // Both arrays can shrink, and their lists have the same length. At the full widths the 8
    // channels of the first feed the 8 inputs of the second.
    b.add("slimmable_two_arrays", "WaveNet",
          waveNetConfig({makeSlimmable(first, {2, 4, 8}), makeSlimmable(second, {1, 2, 4})}));
    // The second array stays fixed although the one that feeds it can shrink from 8 channels to 4.
    b.add("slimmable_first_array_only", "WaveNet", waveNetConfig({makeSlimmable(first, {4, 8}), second}));

    json classic = classicWaveNetConfig();
    // classicWaveNetConfig returns a finished config, so its two arrays are replaced in place.
    classic["layers"][0] = makeSlimmable(classic["layers"][0], {4, 8, 16});
    classic["layers"][1] = makeSlimmable(classic["layers"][1], {2, 4, 8});
    b.add("slimmable_classic", "WaveNet", classic);
}

void addLstm(Builder& b)
{
    b.add("lstm_1x8", "LSTM", lstmConfig(1, 8));
    b.add("lstm_2x6", "LSTM", lstmConfig(2, 6));
    b.add("lstm_3x4", "LSTM", lstmConfig(3, 4));
    // No recurrent layer at all, the edge case for code that loops over the layers or reads the
    // last one.
    b.add("lstm_no_layers", "LSTM", lstmConfig(0, 4));
    b.add("lstm_stereo", "LSTM", lstmConfig(1, 5, 2, 2));
    ModelOptions at44100;
    at44100.sampleRate = 44100.0;
    b.add("lstm_44100", "LSTM", lstmConfig(1, 3), {}, at44100);
}

void addConvNet(Builder& b)
{
    b.add("convnet", "ConvNet", convNetConfig(4, {1, 2, 4, 8}, false));
    b.add("convnet_batchnorm", "ConvNet", convNetConfig(4, {1, 2, 4, 8}, true));
    b.add("convnet_leakyrelu", "ConvNet",
          convNetConfig(3, {1, 3, 9}, true, {{"type", "LeakyReLU"}, {"negative_slope", 0.1}}));
    b.add("convnet_hardtanh", "ConvNet", convNetConfig(5, {2, 4}, false, "Hardtanh"));
    // The last three arguments are groups, inputs and outputs: one group, stereo in and out. The
    // grouped entry below has two groups, which divide its 2 inputs and 4 channels, and one
    // output.
    b.add("convnet_stereo", "ConvNet", convNetConfig(4, {1, 2, 4}, false, "Tanh", 1, 2, 2));
    b.add("convnet_grouped", "ConvNet", convNetConfig(4, {1, 2, 4}, true, "Tanh", 2, 2, 1));
}

void addContainers(Builder& b)
{
    json small = layerArray(1, 1, 2, 1);
    json large = layerArray(1, 1, 6, 1);
    large["dilations"] = {1, 2, 4, 8};
    // Embedded only, so neither gets an entry of its own. Several containers share them, which
    // makes each of them just once per walk.
    const json smallModel = nestedModel(b, "container_small_wavenet", "WaveNet", waveNetConfig({small}));
    const json largeModel = nestedModel(b, "container_large_wavenet", "WaveNet", waveNetConfig({large}));

    b.add("container_single", "SlimmableContainer", containerConfig({{1.0, smallModel}}));
    b.add("container_two_wavenets", "SlimmableContainer", containerConfig({{0.5, smallModel}, {1.0, largeModel}}));
    // Looks up finished entries, so addLstm and addConvNet must have run before; the last
    // container needs addSlimmable in the same way. The numbers beside the models rise from one to
    // the next.
    b.add("container_mixed", "SlimmableContainer",
          containerConfig({{0.25, b.model("lstm_1x8")}, {0.5, b.model("convnet")}, {1.0, largeModel}}));
    // The last number lies above 1, unlike in the other containers, and the model it belongs to is
    // itself slimmable.
    b.add("container_slimmable_submodel", "SlimmableContainer",
          containerConfig({{0.5, smallModel}, {1.5, b.model("slimmable_wavenet")}}));
}

std::vector<NamedModel> build(bool makeModels)
{
    Builder b(makeModels);
    addWaveNetActivations(b);
    addWaveNetGating(b);
    addWaveNetFilm(b);
    addWaveNetOneByOnes(b);
    addWaveNetGroups(b);
    addWaveNetShapes(b);
    addWaveNetArrays(b);
    addWaveNetPostStackHead(b);
    addWaveNetConditions(b);
    addA2(b);
    addSlimmable(b);
    addLstm(b);
    addConvNet(b);
    // Has to stay behind the steps whose entries it looks up; earlier, Builder::model would throw.
    addContainers(b);
    return b.take();
}

#if defined(PELORIN_TEST_MODEL_CACHE)
// Building the catalogue runs the reference engine over every model (to normalise its
// level), which each test process would otherwise repeat: ctest runs every test in a
// process of its own. The first process writes the catalogue to the build folder (to a
// temporary file renamed into place, so parallel processes never read half a file); the
// build deletes the file whenever this library is rebuilt.
std::vector<NamedModel> loadOrBuild()
{
    const std::filesystem::path cache (PELORIN_TEST_MODEL_CACHE);
    {
        std::ifstream in (cache);
        // No file yet, as on the first run after a build, means falling through to building.
        if (in)
        {
            try
            {
                // Local to the try block, so entries read before a broken item are dropped with it
                // and the whole catalogue is built instead.
                std::vector<NamedModel> entries;
                for (const auto& item : json::parse (in))
                    entries.push_back ({ item.at ("name").get<std::string>(), item.at ("model") });
                // An empty list counts as no cache.
                if (! entries.empty())
                    return entries;
            }
            catch (const std::exception&)
            {
            }
        }
    }

    auto entries = build(true);
    json all = json::array();
    for (const auto& entry : entries)
        all.push_back ({ { "name", entry.name }, { "model", entry.model } });
    // Appended piece by piece: g++ 12 misreads `"." + std::string` here as an overlapping
    // copy (-Wrestrict).
    auto temporary = cache;
    temporary += ".";
    // The process id keeps parallel processes from writing to the same temporary file.
    temporary += std::to_string (static_cast<long> (::getpid()));
    temporary += ".tmp";
    {
        // The inner block closes the stream, and so writes out its buffer, before the file is
        // renamed.
        std::ofstream out (temporary);
        out << all.dump();
    }
    // Errors are ignored because the cache only saves time: this process already holds its
    // entries, and the next one builds them again.
    std::error_code ignored;
    std::filesystem::rename (temporary, cache, ignored);
    // Does nothing after a successful rename; after a failed one it clears the leftover away.
    std::filesystem::remove (temporary, ignored);
    return entries;
}
#else
std::vector<NamedModel> loadOrBuild()
{
    return build(true);
}
#endif

const std::vector<NamedModel>& cached()
{
    // Initialised on the first call, and by one thread only. If loading throws, nothing is kept
    // and the next call tries again.
    static const std::vector<NamedModel> entries = loadOrBuild();
    return entries;
}
} // namespace

std::vector<NamedModel> catalogue()
{
    // Returns a copy, so callers may change their models without touching the shared list.
    return cached();
}

std::vector<std::string> catalogueNames()
{
    std::vector<std::string> names;
    // The names come from the same recipe as the models, in the same order, so a listed name is
    // one that the recipe also builds.
    for (const NamedModel& entry : build(false))
        names.push_back(entry.name);
    return names;
}

NamedModel catalogueEntry(const std::string& name)
{
    // The first call in a process loads or builds the whole catalogue, even for one name.
    for (const NamedModel& entry : cached())
        if (entry.name == name)
            return entry;
    throw std::out_of_range("testmodels: no catalogue entry " + name);
}
} // namespace testmodels
