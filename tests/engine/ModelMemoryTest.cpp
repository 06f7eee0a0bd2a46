// The memory a model file's sizes may ask of the engine: every size is judged before it
// is allocated, and a model whose weights, histories and buffers together would pass the
// bound is refused with one fixed message, while every model of the catalogue still
// builds and sizes for the largest blocks a host gives.

#include "EngineTestUtils.h"
#include "WaveNetTestConfigs.h"

#include "engine/ModelFactory.h"
#include "engine/ModelMemory.h"
#include "models/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using enginetest::json;

const std::string tooLarge = "Model sizes need more than 256 MB of memory.";
const std::string tooMuchWork = "Model warm-up needs more than 4000 million multiply-adds.";

json withArray (const std::function<void (json&)>& edit)
{
    json array = enginetest::smallLayerArray();
    edit (array);
    return json { { "layers", json::array ({ array }) }, { "head_scale", 0.5 } };
}

json convnet (const json& changes = json::object())
{
    json config = { { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "Tanh" } };
    config.update (changes);
    return config;
}

json lstm (const json& changes = json::object())
{
    json config = { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } };
    config.update (changes);
    return config;
}

std::vector<int> manyDilations (size_t count)
{
    return std::vector<int> (count, 1);
}

} // namespace

// Sizes whose warm-up would also run for too long are refused by the warm-up bound
// (WarmUpWork.h), which judges a model before it is built; the memory rows stay within it.
TEST (ModelMemory, sizesBeyondTheBoundAreRefusedBeforeTheyAreAllocated)
{
    struct Case
    {
        const char* name;
        std::string architecture;
        json config;
        size_t weightCount;
        int blockSize; // the model is reset for this block size when it is built; 0: not reset
        const std::string& message;
    };
    const Case cases[] = {
        { "a WaveNet layer's kernel of 1e6 taps, 16 channels wide", "WaveNet", withArray ([] (json& a) {
              a["channels"] = 16;
              a.erase ("kernel_size");
              a["kernel_sizes"] = { 1000000, 2 };
          }),
          40, 0, tooLarge },
        { "a WaveNet array head's kernel of 2.5e6 taps over 16 channels", "WaveNet", withArray ([] (json& a) {
              a["channels"] = 16;
              a.erase ("head_size");
              a.erase ("head_bias");
              a["head"] = { { "out_channels", 1 }, { "kernel_size", 2500000 }, { "bias", true } };
          }),
          40, 0, tooLarge },
        { "a post-stack head stage of 2.5e6 taps over 16 channels", "WaveNet", [] {
              auto config = enginetest::smallConfig();
              config["layers"][0]["head_size"] = 16;
              config["head"] = { { "channels", 2 }, { "out_channels", 1 }, { "kernel_sizes", { 2500000 } }, { "activation", "Tanh" } };
              return config;
          }(),
          40, 0, tooLarge },
        { "WaveNet dilations of 2^30 (a history of gigabytes, a receptive field past 2^31)", "WaveNet",
          withArray ([] (json& a) { a["dilations"] = { 1073741824, 1073741824 }; }), 40, 0, tooMuchWork },
        { "a WaveNet array of two million layers", "WaveNet", withArray ([] (json& a) { a["dilations"] = manyDilations (2000000); }),
          40, 0, tooLarge },
        { "a WaveNet array 2^24 channels wide with no weights for it", "WaveNet", withArray ([] (json& a) {
              a["channels"] = 16777216;
              a["bottleneck"] = 1;
              a["layer1x1"] = { { "active", true }, { "groups", 1 } };
          }),
          40, 0, tooLarge },
        { "ConvNet dilations of 3e6 (a history of 32 x 3e6 samples)", "ConvNet", convnet ({ { "dilations", { 3000000 } } }), 19, 0, tooLarge },
        { "ConvNet dilations of 2^30 over two blocks", "ConvNet", convnet ({ { "dilations", { 1073741824, 1073741824 } } }), 19, 0,
          tooMuchWork },
        { "a grouped ConvNet whose full matrices pass its weights 65536 times", "ConvNet",
          convnet ({ { "in_channels", 65536 }, { "channels", 131072 }, { "groups", 65536 }, { "dilations", { 1 } } }), 19, 0, tooLarge },
        { "ConvNet of two million blocks", "ConvNet", convnet ({ { "dilations", manyDilations (2000000) } }), 19, 0, tooMuchWork },
        { "an LSTM of 2e9 empty layers", "LSTM", lstm ({ { "num_layers", 2000000000 }, { "hidden_size", 0 } }), 1, 0, tooMuchWork },
        { "an LSTM input of 2e9 values", "LSTM", lstm ({ { "input_size", 2000000000 }, { "hidden_size", 0 } }), 1, 0, tooLarge },
        { "an LSTM of 1e9 input channels, warmed up", "LSTM", lstm ({ { "in_channels", 1000000000 } }), 39, 64, tooLarge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const json model = enginetest::modelObject (c.architecture, c.config, std::vector<float> (c.weightCount, 0.25f));
        const auto message = enginetest::thrownMessage ([&] {
            auto dsp = nam::create_dsp_from_json (model);
            if (c.blockSize > 0)
                dsp->reset (48000.0, c.blockSize);
        });
        EXPECT_EQ (message, c.message);
    }
}

TEST (ModelMemory, everyCatalogueModelBuildsAndSizesForLargeBlocks)
{
    // No structured binding: clang 14 cannot capture one in the lambda below.
    for (const auto& entry : testmodels::catalogue())
    {
        SCOPED_TRACE (entry.name);
        for (const int blockSize : { 64, 4096, 16384 })
        {
            EXPECT_EQ (enginetest::thrownMessage ([&] {
                           auto dsp = nam::create_dsp_from_json (entry.model);
                           dsp->set_warm_up_on_reset (false);
                           dsp->reset (48000.0, blockSize);
                       }),
                       "<no exception>")
                << blockSize;
        }
    }
}

TEST (ModelMemory, chargesAddUpWithinAScopeAndNestedScopesJoinTheOutermost)
{
    constexpr std::size_t mb = std::size_t (1) << 20;
    {
        nam::ModelMemoryScope outer;
        nam::charge_model_memory (100 * mb);
        {
            nam::ModelMemoryScope inner;
            nam::charge_model_memory (100 * mb);
            EXPECT_EQ (inner.charged(), 100 * mb);
        }
        EXPECT_EQ (outer.charged(), 200 * mb);
        EXPECT_EQ (enginetest::thrownMessage ([] { nam::charge_model_memory (57 * mb); }), tooLarge);
        EXPECT_EQ (enginetest::thrownMessage ([] { nam::charge_model_memory (56 * mb); }), "<no exception>");
    }

    // A new outermost scope starts from what it is told is already held.
    {
        nam::ModelMemoryScope sizing (200 * mb);
        EXPECT_EQ (enginetest::thrownMessage ([] { nam::charge_model_memory (57 * mb); }), tooLarge);
    }

    // Outside any scope each request is judged alone.
    EXPECT_EQ (enginetest::thrownMessage ([] { nam::charge_model_memory (256 * mb); }), "<no exception>");
    EXPECT_EQ (enginetest::thrownMessage ([] { nam::charge_model_memory (256 * mb + 1); }), tooLarge);

    // Sizes that overflow any integer type saturate instead of wrapping to something small.
    EXPECT_EQ (nam::model_bytes (sizeof (float), { 4294967296ll, 4294967296ll, 4294967296ll }), SIZE_MAX);
    EXPECT_EQ (nam::model_bytes (sizeof (float), { 3, -5 }), 0u);
    EXPECT_EQ (nam::model_bytes (sizeof (double), { 3, 5 }), 120u);
}
