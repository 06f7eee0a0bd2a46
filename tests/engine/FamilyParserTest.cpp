/*
 * Builds small WaveNet configurations as JSON, passes them to the family parser and checks which
 * kind of configuration object comes back. The helpers in the unnamed namespace make the JSON and
 * turn the parser's result, or the exception it threw, into one string, so a table can hold
 * successes and refusals side by side. The table covers how a "slimmable" method in a layer array
 * steers the choice. The last test follows one slimmable configuration further, through the model
 * factory to a finished model.
 */
#include "A2TestModels.h"
#include "ThrownError.h"
#include "WaveNetTestConfigs.h"

#include "engine/slimmable_wavenet/SlimmableWavenetConfig.h"
#include "engine/wavenet/FamilyParser.h"
#include "engine/wavenet/WaveNetConfig.h"

using namespace enginetest;

namespace
{
const json slice = { { "method", "slice_channels_uniform" } };

// Which family a config routes to, or the error's kind and message.
std::string routeOf (const json& config)
{
    // Declared outside the lambda so that the result outlives the call. It stays null when the
    // parser throws, which is why the error is turned into text before the casts are tried.
    std::unique_ptr<nam::ModelConfig> parsed;
    const auto error = thrownError ([&] { parsed = nam::wavenet::parse_wavenet_family_config (config, 48000.0); });
    if (error.kind != "none")
        return error.kind + ": " + error.message;
    if (dynamic_cast<nam::slimmable_wavenet::SlimmableWavenetConfig*> (parsed.get()))
        return "slimmable";
    if (dynamic_cast<nam::wavenet::WaveNetConfig*> (parsed.get()))
        return "general";
    // Reached by elimination: the object is neither of the two types above, and its own type is
    // not checked.
    return "fast";
}

// Two small arrays in a row; `first` and `second` become their "slimmable" values
// (nothing when null).
json twoArrays (const json& first, const json& second)
{
    auto a = smallLayerArray();
    a["head_size"] = 2;
    auto b = smallLayerArray();
    b["input_size"] = 2;
    // A null argument leaves the key out altogether, which is a different input from a key that
    // holds null.
    if (! first.is_null())
        a["slimmable"] = first;
    if (! second.is_null())
        b["slimmable"] = second;
    // { a, b } becomes a JSON array because a and b are objects, not name and value pairs.
    return json { { "layers", { a, b } }, { "head_scale", 0.5 } };
}

json a2With (const json& slimmable)
{
    auto config = enginetest::a2Config (3);
    config["layers"][0]["slimmable"] = slimmable;
    return config;
}
} // namespace

TEST (WaveNetFamilyParser, routingTable)
{
    // Rows add the method name and the closing quote, so "prune" gives the complete text ending in
    // 'prune'. The comparison is exact.
    const std::string unsupported = "runtime_error: SlimmableWavenet: unsupported slimmable method '";
    struct Row
    {
        const char* name;
        json config;
        std::string route;
    };
    const std::vector<Row> rows = {
        { "plain", smallConfig(), "general" },
        { "slice method in the second array", twoArrays (nullptr, slice), "slimmable" },
        { "other method", twoArrays ({ { "method", "prune" } }, nullptr), unsupported + "prune'" },
        { "method not a string", twoArrays ({ { "method", 5 } }, nullptr),
          "json: [json.exception.type_error.302] type must be string, but is number" },
        { "empty slimmable object", twoArrays (json::object(), nullptr), "general" },
        { "slimmable true", twoArrays (true, nullptr), "general" },
        { "empty method", twoArrays ({ { "method", "" } }, nullptr), "general" },
        { "empty method passed over", twoArrays ({ { "method", "" } }, slice), "slimmable" },
        { "first non-empty method decides", twoArrays (slice, { { "method", "bogus" } }), "slimmable" },
        { "first non-empty method fails", twoArrays ({ { "method", "bogus" } }, slice), unsupported + "bogus'" },
        { "A2 shape", enginetest::a2Config (3), "fast" },
        // Passed over by the scan, then refused by the shape test (it wants no "slimmable").
        { "A2 shape with an empty method", a2With ({ { "method", "" } }), "general" },
        { "A2 shape with the slice method", a2With (slice), "slimmable" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (routeOf (row.config), row.route) << row.name;

    // "layers" that is not an array is not scanned; the general reader reports it.
    const json notArray = { { "layers", { { "x", { { "slimmable", { { "method", "bogus" } } } } } } }, { "head_scale", 0.5 } };
    // Pins only that the scan's own message is absent, not what the general reader says about such
    // a config.
    EXPECT_EQ (routeOf (notArray).find ("SlimmableWavenet"), std::string::npos) << routeOf (notArray);
}

TEST (WaveNetFamilyParser, slimmableConfigHoldsTheWholeConfigAndBuildsThroughTheFactory)
{
    const auto config = twoArrays (nullptr, slice);
    const auto parsed = nam::wavenet::parse_wavenet_family_config (config, 44100.0);
    // A cast to a reference throws std::bad_cast on a wrong type, so the test ends here instead of
    // reading through a null pointer.
    const auto& slimmable = dynamic_cast<const nam::slimmable_wavenet::SlimmableWavenetConfig&> (*parsed);
    EXPECT_EQ (slimmable.get_config(), config);

    auto plain = config;
    // Index 1 because the slice method was given to the second array. The weights are counted on
    // this copy, while the model is built from the config that still has the entry.
    plain["layers"][1].erase ("slimmable");
    const auto model = nam::create_dsp_from_json (modelObject ("WaveNet", config, seededWeights (wavenetWeightCount (plain), 4)));
    EXPECT_NE (dynamic_cast<nam::SlimmableModel*> (model.get()), nullptr);
    EXPECT_EQ (dynamic_cast<nam::SlimmableModel&> (*model).available_sizes(), (std::vector<double> { 0.5 }));
}
