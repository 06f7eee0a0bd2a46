// What a model's warm-up may cost: its frames (the receptive field, or half a second of an
// LSTM's rate) times its multiply-adds a frame (a weight each, and a fixed cost for each
// layer's step). A model past the bound is refused by the factory, before it is built and
// so long before a reset would warm it up, with one fixed message, whatever the
// architecture and however it nests; every catalogue model, the standard WaveNet and the
// A2 shapes among them, warms up far below the bound.

#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"
#include "engine/WarmUpWork.h"
#include "models/Catalogue.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using enginetest::json;

const std::string tooMuchWork = "Model warm-up needs more than 4000 million multiply-adds.";

// A complete model with seeded weights of the right count, never run.
json generated (const std::string& architecture, const json& config, double sampleRate = 48000.0)
{
    return testmodels::makeModel (architecture, config, 1, { sampleRate, false, "" });
}

// The three-channel A2 shape with its dilations edited: the general WaveNet builds it.
json a2ShapeWith (const std::function<void (json& dilations)>& edit)
{
    auto config = testmodels::a2Config (3);
    edit (config["layers"][0]["dilations"]);
    return generated ("WaveNet", config);
}

nam::ModelData dataOf (const json& model)
{
    nam::ModelData data;
    data.version = model.at ("version").get<std::string>();
    data.architecture = model.at ("architecture").get<std::string>();
    data.config = model.at ("config");
    data.weights = model.at ("weights").get<std::vector<float>>();
    data.expected_sample_rate = nam::read_sample_rate (model);
    return data;
}

} // namespace

TEST (WarmUpWork, modelsWhoseWarmUpPassesTheBoundAreRefusedBeforeTheyAreBuilt)
{
    struct Case
    {
        const char* name;
        std::function<nam::ModelData()> model;
    };

    const Case cases[] = {
        { "the three-channel A2 shape with every dilation 60000 (a 41 kB file that warmed up for seconds)",
          [] { return dataOf (a2ShapeWith ([] (json& d) {
                   for (auto& dilation : d)
                       dilation = 60000;
               })); } },
        { "the three-channel A2 shape with two dilations of 2^20",
          [] { return dataOf (a2ShapeWith ([] (json& d) { d[5] = d[12] = 1048576; })); } },
        { "14 one-channel WaveNet layers 1000000 apart (2.9 billion multiply-adds by their weights alone, ten seconds of warm-up)",
          [] {
              auto array = testmodels::layerArray (1, 1, 1, 1);
              array["dilations"] = std::vector<int> (14, 1000000);
              return dataOf (generated ("WaveNet", testmodels::waveNetConfig ({ array })));
          } },
        { "an LSTM of 2000 units at 48 kHz", [] {
              // Straight into the record: its text would take 160 MB.
              nam::ModelData data;
              data.version = "0.5.4";
              data.architecture = "LSTM";
              data.config = testmodels::lstmConfig (1, 2000);
              data.weights.assign (4 * 2000 * 2001 + 4 * 2000 + 2 * 2000 + 2001, 0.0f);
              data.expected_sample_rate = 48000.0;
              return data;
          } },
        { "an LSTM of 300 units at 768 kHz", [] { return dataOf (generated ("LSTM", testmodels::lstmConfig (1, 300), 768000.0)); } },
        { "a ConvNet of 16 channels whose 100 dilations of 20000 sum to two million",
          [] { return dataOf (generated ("ConvNet", testmodels::convNetConfig (16, std::vector<int> (100, 20000), false))); } },
        { "a slimmable WaveNet of 8 channels in 12 layers of 9 taps 16384 apart", [] {
              auto array = testmodels::layerArray (1, 1, 8, 1);
              array["kernel_size"] = 9;
              array["dilations"] = std::vector<int> (12, 16384);
              return dataOf (generated ("WaveNet", testmodels::waveNetConfig ({ testmodels::makeSlimmable (array, { 4, 8 }) })));
          } },
        { "a container whose full-size submodel passes the bound", [] {
              const auto small = generated ("LSTM", testmodels::lstmConfig (1, 4));
              const auto large = a2ShapeWith ([] (json& d) { d[5] = d[12] = 1048576; });
              return dataOf (generated ("SlimmableContainer", testmodels::containerConfig ({ { 0.5, small }, { 1.0, large } })));
          } },
        { "a small WaveNet conditioned on an LSTM that costs more a frame than the WaveNet itself", [] {
              // Alone, the LSTM warms up with a billion multiply-adds and the WaveNet with
              // seven million; the WaveNet runs the LSTM through its whole receptive field.
              auto array = testmodels::layerArray (1, 1, 2, 1);
              array["dilations"] = { 100000 };
              auto config = testmodels::waveNetConfig ({ array });
              config["condition_dsp"] = generated ("LSTM", testmodels::lstmConfig (1, 100));
              return dataOf (generated ("WaveNet", config));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = c.model();
        EXPECT_EQ (enginetest::thrownMessage ([&] { nam::create_dsp_from_model_data (std::move (data)); }), tooMuchWork);
    }
}

TEST (WarmUpWork, everyCatalogueModelWarmsUpFarBelowTheBound)
{
    // The standard WaveNet ("wavenet_classic") and the A2 shapes are the largest: about 80
    // and 120 million multiply-adds.
    for (const auto& [name, model] : testmodels::catalogue())
    {
        SCOPED_TRACE (name);
        const auto dsp = nam::create_dsp_from_json (model);
        EXPECT_LE (dsp->get_warm_up_multiply_adds(), nam::max_warm_up_multiply_adds / 30);
        EXPECT_GT (dsp->get_frame_multiply_adds(), 0u);
    }
}

TEST (WarmUpWork, theBoundHoldsAtItsEdgeAndProductsSaturate)
{
    constexpr auto bound = nam::max_warm_up_multiply_adds;
    EXPECT_EQ (bound, 4000000000u);

    EXPECT_EQ (nam::check_warm_up_work (bound / 1000, 1000), bound);
    EXPECT_EQ (enginetest::thrownMessage ([] { nam::check_warm_up_work (bound / 1000, 1001); }), tooMuchWork);
    EXPECT_EQ (enginetest::thrownMessage ([] { nam::check_warm_up_work (bound + 1, 1); }), tooMuchWork);

    // Frames and costs that overflow 64 bits are refused rather than wrapped to something small.
    EXPECT_EQ (nam::warm_up_multiply_adds (std::uint64_t (1) << 40, std::uint64_t (1) << 40), UINT64_MAX);
    EXPECT_EQ (enginetest::thrownMessage ([] { nam::check_warm_up_work (std::uint64_t (1) << 40, std::uint64_t (1) << 40); }), tooMuchWork);
    EXPECT_EQ (nam::check_warm_up_work (0, UINT64_MAX), 0u);
    EXPECT_EQ (nam::frame_multiply_adds (UINT64_MAX, 1), UINT64_MAX);
    EXPECT_EQ (nam::frame_multiply_adds (1, UINT64_MAX / 2), UINT64_MAX);
    EXPECT_EQ (nam::frame_multiply_adds (100, 2, 7), 100 + 2 * nam::layer_step_multiply_adds + 7);
}

