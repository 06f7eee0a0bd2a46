/*
 * Checks how a WaveNet configuration in JSON becomes layer array records, and with which message a
 * malformed one is refused. An edit is applied to a fresh copy of a small valid config, which is
 * then parsed at 48 kHz, so a changed outcome can be traced to that edit. Errors in the tables are
 * compared by their full text, and good configs by the fields of the parsed array. Film entries
 * are also read on their own, and the last test bypasses the reader and calls the record's
 * constructor directly, since the record makes size checks of its own.
 */
#include "WaveNetTestConfigs.h"

#include "engine/wavenet/WaveNetConfig.h"

using namespace enginetest;
using nam::wavenet::GatingMode;
using nam::activations::ActivationType;

namespace
{
using Edit = std::function<void (json& config, json& array)>;

// The edit runs outside thrownMessage, so an exception from a faulty edit fails the test instead
// of passing for the reader's. If parsing succeeds, the result is "<no exception>", which matches
// no expected message.
std::string readError (const Edit& edit)
{
    auto config = smallConfig();
    // The second argument refers into config itself. An edit that replaces config["layers"]
    // therefore leaves it dangling and must not touch the array afterwards; the rows that do so
    // leave that parameter unnamed.
    edit (config, config["layers"][0]);
    return thrownMessage ([&] { nam::wavenet::parse_wavenet_config (config, 48000.0); });
}

// Returns the first array by value, because the parsed config is a temporary that ends with the
// return statement. An edit that makes parsing fail throws out of here and fails the calling test.
nam::wavenet::LayerArrayParams readArray (const Edit& edit)
{
    auto config = smallConfig();
    edit (config, config["layers"][0]);
    return nam::wavenet::parse_wavenet_config (config, 48000.0).layers.at (0);
}

json conditionModel (double sampleRate)
{
    // A one-layer WaveNet used as the condition model.
    return modelObject ("WaveNet", smallConfig(), seededWeights (wavenetWeightCount (smallConfig()), 3), sampleRate);
}
} // namespace

// The messages come from three places: the reader, which names the array by its index; the
// record's constructor, which starts with "LayerArrayParams"; and the JSON library, whose
// exceptions pass through unchanged. A change in the order of checks can alter which one a row
// sees.
TEST (WaveNetConfigReader, errorsAndTheirMessages)
{
    const std::string prefix = "Layer array 0";
    struct Row
    {
        const char* name;
        Edit edit;
        std::string message;
    };
    const std::vector<Row> rows = {
        { "kernel sizes shorter than dilations", [] (json&, json& a)
          {
              // The single kernel_size has to go first, or the row would meet the "only one of"
              // error below. Two sizes against three dilations then give the (2) and (3) of the
              // message.
              a.erase ("kernel_size");
              a["kernel_sizes"] = { 3, 3 };
              a["dilations"] = { 1, 2, 4 };
          },
          prefix + ": kernel_sizes array size (2) must match dilations size (3)" },
        { "both kernel keys", [] (json&, json& a) { a["kernel_sizes"] = { 2, 2 }; },
          prefix + ": only one of kernel_size (int) or kernel_sizes (array) may be provided" },
        { "kernel_sizes a number", [] (json&, json& a)
          {
              a.erase ("kernel_size");
              a["kernel_sizes"] = 3;
          },
          prefix + ": kernel_sizes must be an array" },
        { "no kernel size", [] (json&, json& a) { a.erase ("kernel_size"); },
          prefix + ": either kernel_size (int) or kernel_sizes (array) must be provided" },
        { "empty dilations", [] (json&, json& a)
          {
              // Both arrays are emptied so that their sizes agree, 0 and 0, and the reader's size
              // comparison lets them through. The emptiness is then caught by the record's
              // constructor, hence the other prefix.
              a.erase ("kernel_size");
              a["kernel_sizes"] = json::array();
              a["dilations"] = json::array();
          },
          "LayerArrayParams: kernel_sizes must not be empty" },
        { "activation array too short", [] (json&, json& a)
          {
              // Three dilations are no problem for the kernel, as the single kernel_size is
              // repeated for each layer. Only the activation array, with 2 entries for 3 layers,
              // is out of step.
              a["dilations"] = { 1, 2, 4 };
              a["activation"] = { "Tanh", "ReLU" };
          },
          prefix + ": activation array size (2) must match dilations size (3)" },
        { "no activation", [] (json&, json& a) { a.erase ("activation"); }, "Invalid activation config: expected string or object" },
        { "gating mode case", [] (json&, json& a) { a["gating_mode"] = "Gated"; }, "Invalid gating_mode: Gated" },
        { "gating mode null", [] (json&, json& a) { a["gating_mode"] = nullptr; },
          "[json.exception.type_error.302] type must be string, but is null" },
        { "gating array too short", [] (json&, json& a) { a["gating_mode"] = { "none" }; },
          prefix + ": gating_mode array size (1) must match dilations size (2)" },
        { "secondary array too short for its gate", [] (json&, json& a)
          {
              // Layer 1 is the first that gates, and an array of one entry has nothing at index 1.
              // The message therefore asks for at least 2, not for the 3 of a full match.
              a["dilations"] = { 1, 2, 4 };
              a["gating_mode"] = { "none", "gated", "blended" };
              a["secondary_activation"] = { "ReLU" };
          },
          prefix + ": secondary_activation array size must be at least 2" },
        { "secondary array longer than the layers", [] (json&, json& a)
          {
              // Three entries are enough for both gated layers, so it is the exact comparison, 3
              // against 2, that refuses this one.
              a["gating_mode"] = { "gated", "gated" };
              a["secondary_activation"] = { "ReLU", "ReLU", "ReLU" };
          },
          prefix + ": secondary_activation array size (3) must match dilations size (2)" },
        { "gated not boolean", [] (json&, json& a) { a["gated"] = 1; }, "[json.exception.type_error.302] type must be boolean, but is number" },
        { "head a number", [] (json&, json& a) { a["head"] = 5; }, prefix + ": 'head' must be a JSON object" },
        { "head kernel zero", [] (json&, json& a) { a["head"] = { { "out_channels", 1 }, { "kernel_size", 0 }, { "bias", true } }; },
          prefix + ": head.kernel_size must be >= 1" },
        { "head without bias", [] (json&, json& a) { a["head"] = { { "out_channels", 1 }, { "kernel_size", 1 } }; },
          "[json.exception.out_of_range.403] key 'bias' not found" },
        { "no head form", [] (json&, json& a)
          {
              // With both legacy keys gone and no head object, neither form can be recognised. The
              // next row removes head_bias alone: head_size still selects the legacy form, and the
              // lookup of the missing key fails in the JSON library.
              a.erase ("head_size");
              a.erase ("head_bias");
          },
          prefix + ": expected 'head' object with out_channels, kernel_size, and bias, or legacy 'head_size' and 'head_bias'" },
        { "legacy without head_bias", [] (json&, json& a) { a.erase ("head_bias"); },
          "[json.exception.out_of_range.403] key 'head_bias' not found" },
        { "no channels", [] (json&, json& a) { a.erase ("channels"); }, "[json.exception.type_error.302] type must be number, but is null" },
        { "dilations absent", [] (json&, json& a) { a.erase ("dilations"); },
          "[json.exception.type_error.302] type must be array, but is null" },
        { "layer1x1 not an object", [] (json&, json& a) { a["layer1x1"] = 3; },
          "[json.exception.type_error.305] cannot use operator[] with a string argument with number" },
        { "layer1x1 post film without layer1x1", [] (json&, json& a)
          {
              // An empty film object counts as active, as the filmKeys test shows, so it is enough
              // to clash with the inactive layer1x1.
              a["layer1x1"] = { { "active", false }, { "groups", 1 } };
              a["layer1x1_post_film"] = json::object();
          },
          prefix + ": layer1x1_post_film cannot be active when layer1x1.active is false" },
        { "film true", [] (json&, json& a) { a["conv_pre_film"] = true; },
          "[json.exception.type_error.306] cannot use value() with boolean" },
        { "array not an object", [] (json& c, json&) { c["layers"] = json::array ({ 5 }); },
          "[json.exception.type_error.306] cannot use value() with number" },
        { "layers a string", [] (json& c, json&) { c["layers"] = "abc"; },
          "[json.exception.type_error.305] cannot use operator[] with a numeric argument with string" },
        { "no layer arrays", [] (json& c, json&) { c["layers"] = json::array(); }, "WaveNet config requires at least one layer array" },
        { "post head in_channels", [] (json& c, json&)
          {
              // This is the head of the whole config, which follows the last layer array, not the
              // head inside an array. Its in_channels of 8 has to equal that array's head_size,
              // which is 1 here.
              c["head"] = { { "in_channels", 8 }, { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 1 } }, { "activation", "Tanh" } };
          },
          "WaveNet config: head.in_channels (8) must equal last layer's head_size (1)" },
        { "post head empty kernels", [] (json& c, json&)
          { c["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", json::array() }, { "activation", "Tanh" } }; },
          "WaveNet config: head.kernel_sizes must be non-empty" },
        { "post head not an object", [] (json& c, json&) { c["head"] = 4; }, "[json.exception.type_error.304] cannot use at() with number" },
        { "condition model at another rate", [] (json& c, json&) { c["condition_dsp"] = conditionModel (44100.0); },
          "Condition DSP expected sample rate (44100) doesn't match WaveNet expected sample rate (48000!\n" },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const auto& row : rows)
        EXPECT_EQ (readError (row.edit), row.message) << row.name;

    // These three cases check only the exception's type. The JSON library's exceptions do not
    // derive from std::runtime_error, so a failed key lookup passing through unchanged would not
    // satisfy them.
    auto config = smallConfig();
    config.erase ("head_scale");
    EXPECT_THROW (nam::wavenet::parse_wavenet_config (config, 48000.0), std::runtime_error);
    // A fresh copy for each case, since the missing head_scale would otherwise make the later ones
    // throw too.
    config = smallConfig();
    // An active layer1x1 without groups is refused; the head1x1 below has groups but gives no
    // out_channels.
    config["layers"][0]["layer1x1"] = { { "active", true } };
    EXPECT_THROW (nam::wavenet::parse_wavenet_config (config, 48000.0), std::runtime_error);
    config = smallConfig();
    config["layers"][0]["head1x1"] = { { "active", true }, { "groups", 1 } };
    EXPECT_THROW (nam::wavenet::parse_wavenet_config (config, 48000.0), std::runtime_error);
}

// The edit does nothing here, so these are the values the reader gives for the small config as it
// stands.
TEST (WaveNetConfigReader, defaultsOfAnArray)
{
    const auto params = readArray ([] (json&, json&) {});
    // The config holds one kernel_size of 2 and two dilations, and the reader repeats the size for
    // each: { 2, 2 }.
    EXPECT_EQ (params.kernel_sizes, (std::vector<int> { 2, 2 }));
    EXPECT_EQ (params.bottleneck, 2);
    EXPECT_EQ (params.head_dilation, 1);
    EXPECT_EQ (params.head_kernel_size, 1);
    EXPECT_TRUE (params.head_bias);
    EXPECT_TRUE (params.layer1x1.active);
    EXPECT_EQ (params.layer1x1.groups, 1);
    EXPECT_FALSE (params.head1x1.active);
    EXPECT_EQ (params.head1x1.out_channels, 2);
    EXPECT_EQ (params.groups_input, 1);
    EXPECT_EQ (params.gating_modes, (std::vector<GatingMode> (2, GatingMode::none)));
    // A layer without gating still gets a secondary entry, because the record requires as many of
    // them as there are dilations.
    EXPECT_EQ (params.secondary_activation_configs[0].type, ActivationType::Tanh);
    EXPECT_FALSE (params.conv_pre_film.active);

    const auto config = nam::wavenet::parse_wavenet_config (smallConfig(), 48000.0);
    EXPECT_EQ (config.in_channels, 1);
    EXPECT_FALSE (config.with_head);
    EXPECT_FLOAT_EQ (config.head_scale, 0.5f);

    // A null head means the same as no head, unlike a null gating_mode or a null film, which are
    // errors.
    auto withNullHead = smallConfig();
    withNullHead["head"] = nullptr;
    EXPECT_FALSE (nam::wavenet::parse_wavenet_config (withNullHead, 48000.0).with_head);
}

// Covers the two ways to write an array's head, then which of gated, gating_mode and
// secondary_activation decides when several are present.
TEST (WaveNetConfigReader, headFormsAndGatingTable)
{
    const auto headForm = readArray ([] (json&, json& a)
    {
        a.erase ("head_size");
        a["head"] = { { "out_channels", 3 }, { "kernel_size", 4 }, { "bias", false }, { "head_dilation", 2 } };
        // Put back with a value that would show if it were read: the result must be the 3 of
        // out_channels, not 99.
        a["head_size"] = 99; // the legacy key is ignored beside a head object
    });
    EXPECT_EQ (headForm.head_size, 3);
    EXPECT_EQ (headForm.head_kernel_size, 4);
    EXPECT_EQ (headForm.head_dilation, 2);
    EXPECT_FALSE (headForm.head_bias);

    // A null head object falls back to the legacy keys, so head_size is the small config's 1.
    const auto nullHead = readArray ([] (json&, json& a) { a["head"] = nullptr; });
    EXPECT_EQ (nullHead.head_size, 1);

    struct Row
    {
        const char* name;
        Edit edit;
        std::vector<GatingMode> modes;
        std::vector<ActivationType> secondaries;
    };
    const std::vector<Row> rows = {
        { "gated true ignores secondary", [] (json&, json& a)
          {
              // The boolean form fixes the secondary activation to Sigmoid, so the ReLU given here
              // must not appear in the result.
              a["gated"] = true;
              a["secondary_activation"] = "ReLU";
          },
          { GatingMode::gated, GatingMode::gated }, { ActivationType::Sigmoid, ActivationType::Sigmoid } },
        { "gating_mode beats gated", [] (json&, json& a)
          {
              // The two keys contradict each other on purpose. With gating_mode in charge both
              // layers blend, and as no secondary is given they take Sigmoid.
              a["gating_mode"] = "blended";
              a["gated"] = false;
          },
          { GatingMode::blended, GatingMode::blended }, { ActivationType::Sigmoid, ActivationType::Sigmoid } },
        { "string mode with secondary", [] (json&, json& a)
          {
              a["gating_mode"] = "gated";
              a["secondary_activation"] = "ReLU";
          },
          { GatingMode::gated, GatingMode::gated }, { ActivationType::ReLU, ActivationType::ReLU } },
        { "per-layer modes, one secondary for all", [] (json&, json& a)
          {
              // A single secondary name is repeated for all three layers, the ungated first one
              // included.
              a["dilations"] = { 1, 2, 4 };
              a["gating_mode"] = { "none", "gated", "blended" };
              a["secondary_activation"] = "Tanh";
          },
          { GatingMode::none, GatingMode::gated, GatingMode::blended }, { ActivationType::Tanh, ActivationType::Tanh, ActivationType::Tanh } },
        { "per-layer secondaries", [] (json&, json& a)
          {
              // The modes and secondaries differ between the two layers, so a swapped order or a
              // repeated first entry would be noticed.
              a["gating_mode"] = { "blended", "gated" };
              a["secondary_activation"] = { "ReLU", "Softsign" };
          },
          { GatingMode::blended, GatingMode::gated }, { ActivationType::ReLU, ActivationType::Softsign } },
        { "gated false", [] (json&, json& a) { a["gated"] = false; }, { GatingMode::none, GatingMode::none },
          { ActivationType::Tanh, ActivationType::Tanh } },
    };
    for (const auto& row : rows)
    {
        const auto params = readArray (row.edit);
        EXPECT_EQ (params.gating_modes, row.modes) << row.name;
        // ASSERT, because the loop below indexes the parsed vector up to the expected size and
        // would read past the end of a shorter one.
        ASSERT_EQ (params.secondary_activation_configs.size(), row.secondaries.size()) << row.name;
        for (size_t j = 0; j < row.secondaries.size(); ++j)
            EXPECT_EQ (params.secondary_activation_configs[j].type, row.secondaries[j]) << row.name << " layer " << j;
    }
}

TEST (WaveNetConfigReader, filmKeys)
{
    struct Row
    {
        // A default-built json is null, so null serves as the mark for "leave the key out". A film
        // that is really null cannot be a row and is checked after the loop.
        json value; // null: key absent
        bool active, shift;
        int groups;
    };
    // An absent key and false both give an inactive film without shift. Once an object is there,
    // each missing field takes its own default: active true, shift true, groups 1. So { "active":
    // false } alone still reports shift as true.
    const Row rows[] = {
        { json(), false, false, 1 },
        { false, false, false, 1 },
        { json::object(), true, true, 1 },
        { json { { "active", false } }, false, true, 1 },
        { json { { "shift", false }, { "groups", 2 } }, true, false, 2 },
    };
    for (const auto& row : rows)
    {
        json array = smallLayerArray();
        if (! row.value.is_null())
            array["activation_post_film"] = row.value;
        const auto film = nam::wavenet::parse_film_params (array, "activation_post_film");
        EXPECT_EQ (film.active, row.active) << row.value;
        EXPECT_EQ (film.shift, row.shift) << row.value;
        EXPECT_EQ (film.groups, row.groups) << row.value;
    }
    json array = smallLayerArray();
    // The key is present but null, which is not the same as absent: the reader tries to use the
    // value as an object and the JSON library throws.
    array["conv_post_film"] = nullptr;
    EXPECT_THROW (nam::wavenet::parse_film_params (array, "conv_post_film"), nlohmann::json::type_error);
}

// Code can build a LayerArrayParams without the reader, so the constructor has to compare the
// per-layer vectors itself.
TEST (WaveNetConfigReader, recordChecksGuardDirectConstruction)
{
    const auto base = readArray ([] (json&, json&) {});
    // Changing the fields of a record runs no checks, so the edited copy is passed through the
    // constructor again, field by field. The new record is dropped; only its exception matters.
    // The arguments are positional and many neighbours share a type, so a swapped pair could
    // compile unnoticed.
    const auto make = [&] (std::function<void (nam::wavenet::LayerArrayParams&)> edit)
    {
        auto p = base;
        edit (p);
        return thrownMessage ([&]
        {
            nam::wavenet::LayerArrayParams (p.input_size, p.condition_size, p.head_size, p.head_dilation, p.head_kernel_size, p.channels,
                                            p.bottleneck, p.kernel_sizes, p.dilations, p.activation_configs, p.gating_modes, p.head_bias,
                                            p.groups_input, p.groups_input_mixin, p.layer1x1, p.head1x1, p.secondary_activation_configs,
                                            p.conv_pre_film, p.conv_post_film, p.input_mixin_pre_film, p.input_mixin_post_film,
                                            p.activation_pre_film, p.activation_post_film, p.layer1x1_post_film, p.head1x1_post_film);
        });
    };
    using P = nam::wavenet::LayerArrayParams;
    EXPECT_EQ (make ([] (P& p) { p.head_kernel_size = 0; }), "LayerArrayParams: head_kernel_size must be >= 1");
    // A third dilation puts every per-layer vector out of step, yet the message names
    // kernel_sizes, so that comparison comes before the others.
    EXPECT_EQ (make ([] (P& p) { p.dilations.push_back (4); }), "LayerArrayParams: dilations size (3) must match kernel_sizes size (2)");
    EXPECT_EQ (make ([] (P& p) { p.activation_configs.pop_back(); }),
               "LayerArrayParams: dilations size (2) must match activation_configs size (1)");
    EXPECT_EQ (make ([] (P& p) { p.gating_modes.clear(); }), "LayerArrayParams: dilations size (2) must match gating_modes size (0)");
    EXPECT_EQ (make ([] (P& p) { p.secondary_activation_configs.push_back ({}); }),
               "LayerArrayParams: dilations size (2) must match secondary_activation_configs size (3)");
    // The control case: the unedited record is accepted, so the errors above come from the edits
    // and not from the base or the argument list.
    EXPECT_EQ (make ([] (P&) {}), "<no exception>");
}
