// Every refusal of the LSTM and ConvNet parsers and constructors: exception type and
// message, one row per case, each built through the factory as a loader would.

#include "EngineTestUtils.h"
#include "engine/ModelFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using enginetest::json;

// The kind also decides how the message is compared: in full for runtime errors, as a substring
// for JSON errors.
enum class Kind
{
    runtime,  // std::runtime_error
    jsonType, // nlohmann::json::type_error
};

// The configuration rows pass the count that fits the unchanged default configuration, so that the
// refusal comes from the changed entry. The rows about weight lists vary the count instead.
struct Case
{
    const char* name;
    std::string architecture;
    json config;
    size_t weightCount;
    Kind kind;
    std::string message; // the exact message, or for JSON errors a part of it
};

// The smallest valid LSTM configuration with changes laid over it. update() replaces or adds
// top-level keys but cannot remove one, so the row for a missing hidden_size writes its JSON out
// in full.
json lstm (const json& changes = json::object())
{
    json config = { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } };
    config.update (changes);
    return config;
}

// Works like lstm() above. A changed "dilations" replaces the list as a whole and is not merged
// with [1, 2], and a missing "activation" again needs JSON written out in full.
json convnet (const json& changes = json::object())
{
    json config = { { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "Tanh" } };
    config.update (changes);
    return config;
}

// LSTM 1 x 1 x 2, mono: 4*2*3 + 8 + 2 + 2 + 2 + 1.
constexpr size_t lstmWeights = 39;
// ConvNet 2 channels, dilations [1, 2], no batch norm: (2*2*1 + 2) + (2*2*2 + 2) + 2 + 1.
constexpr size_t convnetWeights = 19;

} // namespace

// The rows share one loop, and a failed expectation does not stop it, so one run reports every row
// that differs. The row's name in the message tells which one it was.
TEST (LstmAndConvNetErrors, everyRefusalHasItsTypeAndMessage)
{
    // The short ConvNet lists end at chosen places. 18 values cover both blocks (6 + 10) and leave
    // 2 of the head's 3. 7 values run out inside the second block. With batch norm, 4 + 9 + 8
    // values cover the first block and the second block's convolution, so its statistics find
    // nothing. In the row for groups, 4 input channels divide by 4 but 6 output channels do not.
    // The LSTM with 2000000000 hidden units needs about 3.2e19 weights for a single upper layer,
    // beyond a 64-bit count.
    const Case cases[] = {
        { "lstm layers not a number", "LSTM", lstm ({ { "num_layers", "two" } }), lstmWeights, Kind::jsonType, "type must be number, but is string" },
        { "lstm hidden size null", "LSTM", lstm ({ { "hidden_size", nullptr } }), lstmWeights, Kind::jsonType, "type must be number, but is null" },
        { "lstm in_channels not a number", "LSTM", lstm ({ { "in_channels", "1" } }), lstmWeights, Kind::jsonType, "type must be number, but is string" },
        { "lstm config not an object", "LSTM", json ("LSTM"), lstmWeights, Kind::jsonType, "cannot use operator[] with a string argument with string" },
        { "lstm without hidden_size", "LSTM", json { { "num_layers", 1 }, { "input_size", 1 } }, lstmWeights, Kind::runtime, "LSTM config is missing \"hidden_size\"" },
        { "lstm no input channel", "LSTM", lstm ({ { "in_channels", 0 } }), lstmWeights, Kind::runtime, "Channel counts must be positive" },
        { "lstm negative outputs", "LSTM", lstm ({ { "out_channels", -1 } }), lstmWeights, Kind::runtime, "Channel counts must be positive" },
        { "lstm negative hidden size", "LSTM", lstm ({ { "hidden_size", -2 } }), lstmWeights, Kind::runtime, "LSTM input_size and hidden_size must not be negative" },
        { "lstm one weight short", "LSTM", lstm(), lstmWeights - 1, Kind::runtime, "LSTM weight list holds 38 values, the configuration needs 39" },
        { "lstm one weight over", "LSTM", lstm(), lstmWeights + 1, Kind::runtime, "LSTM weight list holds 40 values, the configuration needs 39" },
        { "lstm beyond any list", "LSTM", lstm ({ { "num_layers", 2000000000 }, { "hidden_size", 2000000000 } }), lstmWeights, Kind::runtime, "LSTM weight list holds 39 values, the configuration needs more than can be stored" },

        { "convnet batchnorm a number", "ConvNet", convnet ({ { "batchnorm", 1 } }), convnetWeights, Kind::jsonType, "type must be boolean, but is number" },
        { "convnet channels a string", "ConvNet", convnet ({ { "channels", "2" } }), convnetWeights, Kind::jsonType, "type must be number, but is string" },
        { "convnet dilations a number", "ConvNet", convnet ({ { "dilations", 2 } }), convnetWeights, Kind::jsonType, "type must be array, but is number" },
        { "convnet dilation a string", "ConvNet", convnet ({ { "dilations", { 1, "2" } } }), convnetWeights, Kind::jsonType, "type must be number, but is string" },
        { "convnet groups a string", "ConvNet", convnet ({ { "groups", "1" } }), convnetWeights, Kind::jsonType, "type must be number, but is string" },
        { "convnet without activation", "ConvNet", json { { "channels", 2 }, { "dilations", { 1 } }, { "batchnorm", false } }, convnetWeights, Kind::runtime, "ConvNet config is missing \"activation\"" },
        { "convnet unknown activation", "ConvNet", convnet ({ { "activation", "tanh" } }), convnetWeights, Kind::runtime, "Unknown activation type: tanh" },
        { "convnet no output channel", "ConvNet", convnet ({ { "out_channels", 0 } }), convnetWeights, Kind::runtime, "Channel counts must be positive" },
        { "convnet groups do not divide", "ConvNet", convnet ({ { "in_channels", 4 }, { "channels", 6 }, { "groups", 4 } }), convnetWeights, Kind::runtime, "out_channels (6) must be divisible by numGroups (4)" },
        { "convnet no dilations", "ConvNet", convnet ({ { "dilations", json::array() } }), convnetWeights, Kind::runtime, "ConvNet needs at least one dilation" },
        { "convnet one weight over", "ConvNet", convnet(), convnetWeights + 1, Kind::runtime, "Didn't touch all the weights when initializing ConvNet" },
        { "convnet head short", "ConvNet", convnet(), convnetWeights - 1, Kind::runtime, "ConvNet weight list is too short for its configuration" },
        { "convnet block short", "ConvNet", convnet(), 7, Kind::runtime, "ConvNet weight list is too short for its configuration" },
        { "convnet batchnorm short", "ConvNet", convnet ({ { "batchnorm", true } }), 4 + 9 + 8, Kind::runtime, "ConvNet weight list is too short for its configuration" },
    };

    for (const auto& c : cases)
    {
        // The weight value is arbitrary, as the refusals depend on the configuration and on the
        // length of the list.
        const json model = enginetest::modelObject (c.architecture, c.config, std::vector<float> (c.weightCount, 0.25f));
        try
        {
            nam::create_dsp_from_json (model);
            // Reached only when the factory accepted the model, since an exception leaves the try
            // block at the call above.
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const nlohmann::json::type_error& error)
        {
            // The JSON library's exceptions derive from std::exception and not from
            // std::runtime_error, so the two specific handlers cannot take each other's errors. A
            // row that fails with the other kind is reported here or below together with the real
            // message.
            EXPECT_EQ (c.kind, Kind::jsonType) << c.name << ": " << error.what();
            // A substring is enough because the library puts its own prefix, such as
            // [json.exception.type_error.302], before the text.
            EXPECT_NE (std::string (error.what()).find (c.message), std::string::npos) << c.name << ": " << error.what();
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ (c.kind, Kind::runtime) << c.name << ": " << error.what();
            EXPECT_EQ (std::string (error.what()), c.message) << c.name;
        }
        catch (const std::exception& error)
        {
            // Catches what is neither kind, for example another exception class of the JSON
            // library, so that it fails this row and the loop goes on.
            ADD_FAILURE() << c.name << ": unexpected exception " << error.what();
        }
    }
}

// The default configurations name no channel counts and no groups, so the values checked here come
// from the parsers' defaults. Building without an exception is itself the check of the weight
// counts, as the table above shows that one value more or less is refused.
TEST (LstmAndConvNetConfigs, defaultToMonoAndOneGroupAndBuildWithExactWeightCounts)
{
    auto lstmModel = nam::create_dsp_from_json (enginetest::modelObject ("LSTM", lstm(), std::vector<float> (lstmWeights)));
    EXPECT_EQ (lstmModel->num_input_channels(), 1);
    EXPECT_EQ (lstmModel->num_output_channels(), 1);

    auto convnetModel = nam::create_dsp_from_json (enginetest::modelObject ("ConvNet", convnet(), std::vector<float> (convnetWeights)));
    EXPECT_EQ (convnetModel->num_input_channels(), 1);
    EXPECT_EQ (convnetModel->num_output_channels(), 1);

    // Batch norm: no convolution bias, 4 x channels + 1 statistics per block.
    auto normalised = nam::create_dsp_from_json (enginetest::modelObject ("ConvNet", convnet ({ { "batchnorm", true } }), std::vector<float> (4 + 9 + 8 + 9 + 3, 1.0f)));
    // Two-tap convolutions with dilations 1 and 2 look back 1 + 2 samples, which with the current
    // sample makes 4. The list before this holds 4 + 9 values for the first block, 8 + 9 for the
    // second and 3 for the head, 33 in all.
    EXPECT_EQ (normalised->warm_up_sample_count(), 4);
}
