// The A2 shape test: one base config and one row per change, with the answer the test
// must give (match with a channel count, no match, or the JSON library's type error).

#include "A2TestModels.h"
#include "WaveNetTestConfigs.h"

#include "engine/a2/A2Shape.h"
#include "engine/wavenet/WaveNet.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{

using enginetest::a2Config;
using enginetest::json;
using nam::wavenet::a2_fast::create_a2_fast_config;
using nam::wavenet::a2_fast::matches_a2_shape;

// Returns a reference into the config, so rows edit the layer array in place, and assigning to a
// key that is not there adds it. Rows that remove, double or replace "layers" itself work on the
// config directly.
json& array (json& config)
{
    return config["layers"][0];
}

// Builds the list form used by keys with one entry for each layer: perLayer (nullptr) gives 23
// nulls.
json perLayer (const json& value)
{
    json entries = json::array();
    for (int layer = 0; layer < enginetest::a2_layer_count; ++layer)
        entries.push_back (value);
    return entries;
}

// One row of the table. The change is applied to a base config of 8 channels, so a row states only
// what differs from a config that matches.
struct ShapeCase
{
    // Shown in the trace of a failure, as all rows run inside one test.
    const char* name;
    std::function<void (json&)> change;
    // Not read in rows that expect an error.
    int expectedChannels;        // 0: no match
    // Wrong types do not all end here: a string for "channels" raises the error, while a string
    // for "head_scale" is only no match. A row therefore records which of the two a key gives.
    const char* expectedError;   // non-null: the test raises an error containing this text
};

// The rows also fix how absent and null keys are read, which differs from key to key. Null counts
// as absent for "head", "condition_dsp", "gating_mode" and "slimmable", but is an error for
// "input_size". Without "head1x1" the config still matches; without "layer1x1" it does not.
// Numbers are strict in some places and loose in others: "channels" may be 8.0, kernel sizes may
// not be floats, and a slope of 0.01000005 passes where 0.0101 fails. Only 3 and 8 channels match,
// with a "bottleneck" of the same value.
const ShapeCase shapeCases[] = {
    { "base config", [] (json&) {}, 8, nullptr },
    { "three channels", [] (json& c) { array (c)["channels"] = 3; array (c)["bottleneck"] = 3; }, 3, nullptr },
    { "sixteen channels", [] (json& c) { array (c)["channels"] = 16; array (c)["bottleneck"] = 16; }, 0, nullptr },
    { "bottleneck differs", [] (json& c) { array (c)["bottleneck"] = 3; }, 0, nullptr },
    { "no bottleneck", [] (json& c) { array (c).erase ("bottleneck"); }, 0, nullptr },
    { "channels as 8.0", [] (json& c) { array (c)["channels"] = 8.0; }, 8, nullptr },

    { "not an object", [] (json& c) { c = json::array ({ c }); }, 0, nullptr },
    { "no layers", [] (json& c) { c.erase ("layers"); }, 0, nullptr },
    { "two layer arrays", [] (json& c) { c["layers"].push_back (c["layers"][0]); }, 0, nullptr },
    { "layers an object", [] (json& c) { c["layers"] = c["layers"][0]; }, 0, nullptr },
    { "post-stack head", [] (json& c) { c["head"] = { { "channels", 4 } }; }, 0, nullptr },
    { "post-stack head null", [] (json& c) { c["head"] = nullptr; }, 8, nullptr },
    { "condition model", [] (json& c) { c["condition_dsp"] = json::object(); }, 0, nullptr },
    { "condition model null", [] (json& c) { c["condition_dsp"] = nullptr; }, 8, nullptr },
    { "no head_scale", [] (json& c) { c.erase ("head_scale"); }, 0, nullptr },
    { "head_scale a string", [] (json& c) { c["head_scale"] = "0.02"; }, 0, nullptr },
    { "head_scale a boolean", [] (json& c) { c["head_scale"] = true; }, 0, nullptr },
    { "head_scale an integer", [] (json& c) { c["head_scale"] = 1; }, 8, nullptr },
    { "two input channels", [] (json& c) { c["in_channels"] = 2; }, 0, nullptr },
    { "input_size 2", [] (json& c) { array (c)["input_size"] = 2; }, 0, nullptr },
    { "no condition_size", [] (json& c) { array (c).erase ("condition_size"); }, 0, nullptr },

    { "one kernel size", [] (json& c) { array (c).erase ("kernel_sizes"); array (c)["kernel_size"] = 6; }, 0, nullptr },
    { "kernel sizes as floats", [] (json& c) { for (auto& k : array (c)["kernel_sizes"]) k = k.get<double>(); }, 0, nullptr },
    { "a kernel size changed", [] (json& c) { array (c)["kernel_sizes"][14] = 6; }, 0, nullptr },
    { "a dilation changed", [] (json& c) { array (c)["dilations"][22] = 240; }, 0, nullptr },
    { "22 dilations", [] (json& c) { array (c)["dilations"].erase (22); }, 0, nullptr },

    { "slope within tolerance", [] (json& c) { array (c)["activation"][5]["negative_slope"] = 0.01000005; }, 8, nullptr },
    { "slope outside tolerance", [] (json& c) { array (c)["activation"][5]["negative_slope"] = 0.0101; }, 0, nullptr },
    { "slope absent", [] (json& c) { array (c)["activation"][5].erase ("negative_slope"); }, 0, nullptr },
    { "other activation type", [] (json& c) { array (c)["activation"][0]["type"] = "ReLU"; }, 0, nullptr },
    { "activation as a string", [] (json& c) { array (c)["activation"] = "LeakyReLU"; }, 0, nullptr },
    { "one activation object", [] (json& c) { array (c)["activation"] = array (c)["activation"][0]; }, 0, nullptr },

    { "no gating_mode", [] (json& c) { array (c).erase ("gating_mode"); }, 8, nullptr },
    { "gating_mode null", [] (json& c) { array (c)["gating_mode"] = nullptr; }, 8, nullptr },
    { "gating_mode one string", [] (json& c) { array (c)["gating_mode"] = "none"; }, 0, nullptr },
    { "one layer gated", [] (json& c) { array (c)["gating_mode"][3] = "gated"; }, 0, nullptr },
    { "22 gating modes", [] (json& c) { array (c)["gating_mode"].erase (0); }, 0, nullptr },
    { "gated false", [] (json& c) { array (c)["gated"] = false; }, 8, nullptr },
    { "gated true", [] (json& c) { array (c)["gated"] = true; }, 0, nullptr },
    { "gated a number", [] (json& c) { array (c)["gated"] = 1; }, 8, nullptr },
    { "secondary activations all null", [] (json& c) { array (c)["secondary_activation"] = perLayer (nullptr); }, 8, nullptr },
    { "secondary activation a string", [] (json& c) { array (c)["secondary_activation"] = "Sigmoid"; }, 0, nullptr },

    { "head1x1 active", [] (json& c) { array (c)["head1x1"]["active"] = true; }, 0, nullptr },
    { "head1x1 absent", [] (json& c) { array (c).erase ("head1x1"); }, 8, nullptr },
    { "head1x1 not an object", [] (json& c) { array (c)["head1x1"] = 5; }, 8, nullptr },
    { "layer1x1 absent", [] (json& c) { array (c).erase ("layer1x1"); }, 0, nullptr },
    { "layer1x1 inactive", [] (json& c) { array (c)["layer1x1"]["active"] = false; }, 0, nullptr },
    { "layer1x1 without active", [] (json& c) { array (c)["layer1x1"].erase ("active"); }, 0, nullptr },
    { "layer1x1 grouped", [] (json& c) { array (c)["layer1x1"]["groups"] = 2; }, 0, nullptr },

    { "legacy array head", [] (json& c) { array (c).erase ("head"); array (c)["head_size"] = 1; array (c)["head_bias"] = true; }, 0, nullptr },
    { "array head of 8 taps", [] (json& c) { array (c)["head"]["kernel_size"] = 8; }, 0, nullptr },
    { "array head dilated", [] (json& c) { array (c)["head"]["head_dilation"] = 2; }, 0, nullptr },
    { "array head without bias", [] (json& c) { array (c)["head"]["bias"] = false; }, 0, nullptr },
    { "array head of two outputs", [] (json& c) { array (c)["head"]["out_channels"] = 2; }, 0, nullptr },

    { "inactive FiLM object", [] (json& c) { array (c)["conv_pre_film"] = { { "active", false }, { "shift", true } }; }, 8, nullptr },
    { "FiLM false", [] (json& c) { array (c)["head1x1_post_film"] = false; }, 8, nullptr },
    { "FiLM null", [] (json& c) { array (c)["layer1x1_post_film"] = nullptr; }, 8, nullptr },
    { "FiLM true", [] (json& c) { array (c)["activation_pre_film"] = true; }, 0, nullptr },
    { "FiLM the number 0", [] (json& c) { array (c)["input_mixin_post_film"] = 0; }, 0, nullptr },
    // The general reader takes a FiLM object without "active" as active, so it is no A2 config.
    { "FiLM empty object", [] (json& c) { array (c)["conv_post_film"] = json::object(); }, 0, nullptr },
    { "FiLM object without active", [] (json& c) { array (c)["activation_post_film"] = { { "shift", false } }; }, 0, nullptr },
    { "grouped input", [] (json& c) { array (c)["groups_input"] = 2; }, 0, nullptr },
    { "grouped input mixin", [] (json& c) { array (c)["groups_input_mixin"] = 4; }, 0, nullptr },
    { "slimmable", [] (json& c) { array (c)["slimmable"] = json::object(); }, 0, nullptr },
    { "slimmable null", [] (json& c) { array (c)["slimmable"] = nullptr; }, 8, nullptr },

    { "layer array a number", [] (json& c) { array (c) = 5; }, 0, "cannot use value() with number" },
    { "channels a string", [] (json& c) { array (c)["channels"] = "8"; }, 0, "type must be number, but is string" },
    { "input_size null", [] (json& c) { array (c)["input_size"] = nullptr; }, 0, "type must be number, but is null" },
    { "in_channels an array", [] (json& c) { c["in_channels"] = json::array(); }, 0, "type must be number, but is array" },
    { "activation type a number", [] (json& c) { array (c)["activation"][2]["type"] = 5; }, 0, "type must be string, but is number" },
    { "layer1x1 active a string", [] (json& c) { array (c)["layer1x1"]["active"] = "yes"; }, 0, "type must be boolean, but is string" },
    { "array head bias a number", [] (json& c) { array (c)["head"]["bias"] = 1; }, 0, "type must be boolean, but is number" },
    { "FiLM active a number", [] (json& c) { array (c)["conv_pre_film"] = { { "active", 0 } }; }, 0, "type must be boolean, but is number" },
};

TEST (A2Shape, answersEveryRowOfTheTable)
{
    for (const ShapeCase& row : shapeCases)
    {
        SCOPED_TRACE (row.name);
        // Built anew for each row, so that no change carries over into the next one.
        json config = a2Config (8);
        row.change (config);
        // -1 cannot be a channel count, so it shows whether the call wrote to the output.
        int channels = -1;
        if (row.expectedError != nullptr)
        {
            try
            {
                matches_a2_shape (config, &channels);
                // Reached only when nothing was thrown. It records the failure without leaving the
                // test, so the remaining rows still run.
                ADD_FAILURE() << "no error raised";
            }
            catch (const json::type_error& error)
            {
                // Searches for a part of the message, because the JSON library puts its own prefix
                // in front of the text. An exception of another type is not caught here and fails
                // the test.
                EXPECT_NE (std::string (error.what()).find (row.expectedError), std::string::npos) << error.what();
            }
            // A call that ends in an error must not have written the channel count before it.
            EXPECT_EQ (channels, -1);
            continue;
        }
        const bool matches = matches_a2_shape (config, &channels);
        // For the row "three channels" the answer is true and channels becomes 3; for "sixteen
        // channels" it is false and channels stays -1.
        EXPECT_EQ (matches, row.expectedChannels != 0);
        // On false the caller's value is kept.
        EXPECT_EQ (channels, row.expectedChannels != 0 ? row.expectedChannels : -1);
    }
}

TEST (A2Shape, answersWithoutAChannelOutput)
{
    // The channel output is optional: with null the function still answers and writes nothing.
    EXPECT_TRUE (matches_a2_shape (a2Config (3), nullptr));
    // An empty object is no match and raises no error, although all the required keys are absent.
    EXPECT_FALSE (matches_a2_shape (json::object(), nullptr));
}

TEST (A2Shape, fastConfigRefusesOtherShapes)
{
    json config = a2Config (8);
    // The same change as in the row "no bottleneck", which the shape test answers with false.
    array (config).erase ("bottleneck");
    try
    {
        create_a2_fast_config (config);
        // Ends the test if the config was accepted, as there is no message to compare.
        FAIL() << "no error raised";
    }
    catch (const std::runtime_error& error)
    {
        // The whole text is compared. The JSON library's own errors do not derive from
        // std::runtime_error, so a type error would not pass for this refusal.
        EXPECT_STREQ (error.what(), "create_a2_fast_config: config does not match A2 shape");
    }
}

TEST (A2Shape, fastConfigBuildsModelsOfBothWidths)
{
    // The two widths that the shape test accepts.
    for (int channels : { 3, 8 })
    {
        // The config object is a temporary that is gone after this line, so the checks below also
        // need the model to stand on its own. The rate of 44100 differs from the 48000 of the
        // other tests, which shows that the model reports the rate it was given.
        auto model = create_a2_fast_config (a2Config (channels))->create (enginetest::a2Weights (channels, 1), 44100.0);
        // Stops here on null, since the lines below use the model.
        ASSERT_NE (model, nullptr);
        EXPECT_EQ (model->num_input_channels(), 1);
        EXPECT_EQ (model->num_output_channels(), 1);
        EXPECT_EQ (model->get_expected_sample_rate(), 44100.0);
    }
}

TEST (A2Shape, filmObjectWithoutActiveLoadsAsTheGeneralModel)
{
    // Such a block is active to the general reader, so the file carries its weights; taken
    // for A2, the file would fail to load with trailing weights.
    json config = a2Config (8);
    // An empty object, the same change as in the row "FiLM empty object".
    array (config)["conv_post_film"] = json::object();
    // Counted from the changed config, so that the weight list fits what the general reader will
    // take.
    const size_t count = enginetest::wavenetWeightCount (config);
    // Each of the 23 layers carries 32 weights more, 736 in all, which makes 12146 + 736 = 12882.
    EXPECT_EQ (count, enginetest::a2WeightCount (8) + 23 * 32);
    // Declared outside the macro below, since the checks after it still need the model.
    std::unique_ptr<nam::DSP> model;
    // With a list of this length a wrong choice shows at once: the A2 model would find 736 weights
    // left over and throw.
    ASSERT_NO_THROW (model = nam::create_dsp_from_json (enginetest::modelObject ("WaveNet", config, enginetest::seededWeights (count, 3))));
    ASSERT_NE (model, nullptr);
    // Loading without an error is not enough; the type shows which of the two models the factory
    // chose.
    EXPECT_NE (dynamic_cast<nam::wavenet::WaveNet*> (model.get()), nullptr) << "built as the A2 model, not the general one";
}

} // namespace
