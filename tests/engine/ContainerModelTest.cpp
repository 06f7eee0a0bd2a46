/*
 * Tests a model that holds several submodels of rising size and runs one of them at a time. The
 * helpers build JSON whose submodels output distinct constants, so an output sample alone shows
 * which one ran. The tests then cover how a size picks a submodel, how reset settings reach the
 * running one and the next one switched to, which configs are refused, and that processing neither
 * allocates nor locks. The last test switches sizes on one thread while another processes.
 */
#include "ThrownError.h"
#include "WaveNetTestConfigs.h"

#include "engine/container/ContainerModel.h"
#include "realtime/RealtimeGuard.h"

#include <atomic>
#include <limits>
#include <thread>

using namespace enginetest;
using nam::container::ContainerModel;

namespace
{
// A small WaveNet whose output is the constant `value`: all weights zero but the head
// bias and head_scale 1. The second dilation sets its warm-up count to 2 + dilation.
json constantModel (double value, int dilation, double sampleRate = 48000.0)
{
    // The dilations must be set before the weights are counted, since the count is taken from the
    // finished config. With the other weights at zero the input has no influence, and small whole
    // values such as 2.0 survive the conversion to float exactly, which lets the tests compare
    // outputs with ==.
    auto config = smallConfig();
    config["layers"][0]["dilations"] = { 1, dilation };
    std::vector<float> weights (wavenetWeightCount (config), 0.0f);
    weights[weights.size() - 2] = static_cast<float> (value);
    weights.back() = 1.0f;
    return modelObject ("WaveNet", config, weights, sampleRate);
}

// max_value is the exclusive upper limit of the sizes this submodel serves, except for the last
// one, which also takes everything above.
json submodel (double maxValue, json model)
{
    return { { "max_value", maxValue }, { "model", std::move (model) } };
}

// Passes the value on unchecked, so the error tests can also hand in an object or an empty array.
// The container itself carries no weights.
json container (json submodels, double sampleRate = 48000.0)
{
    return modelObject ("SlimmableContainer", { { "submodels", std::move (submodels) } }, {}, sampleRate);
}

// The listed submodels as an array, however many: a json made from braces around one json
// is that json itself for clang and an array holding it for g++.
json container (std::initializer_list<json> submodels, double sampleRate = 48000.0)
{
    // Building the array by hand keeps a single element wrapped, so container ({ 5 }) gives [5]
    // and not 5.
    auto list = json::array();
    for (const auto& element : submodels)
        list.push_back (element);
    return container (std::move (list), sampleRate);
}

// Submodels 0, 1, 2 output 1, 2, 3 and warm up for 3, 4, 5 frames.
std::unique_ptr<nam::DSP> threeSizes()
{
    // For index i the output is i + 1 and the warm-up is i + 3, which the checks below use to
    // identify the running submodel.
    return nam::create_dsp_from_json (container (
        { submodel (0.25, constantModel (1.0, 1)), submodel (0.5, constantModel (2.0, 2)), submodel (1.0, constantModel (3.0, 3)) }));
}

ContainerModel& asContainer (nam::DSP& model)
{
    // A cast to a reference throws std::bad_cast if the factory returned another model type, so
    // the test fails there instead of going on with a null pointer.
    return dynamic_cast<ContainerModel&> (model);
}

double firstOutput (nam::DSP& model)
{
    // The input is nonzero on purpose: a submodel that let it through would miss its exact
    // constant.
    return processInBlocks (model, std::vector<double> (8, 0.1), 8).at (0);
}
} // namespace

TEST (ContainerModel, sizeSelectsTheFirstSubmodelAboveIt)
{
    auto model = threeSizes();
    auto& box = asContainer (*model);
    model->reset (48000.0, 64);
    EXPECT_EQ (box.get_active_index(), 2u) << "a new container runs its largest submodel";
    // The last threshold, 1.0, is left out because no switch happens there; a single submodel
    // therefore reports an empty list.
    EXPECT_EQ (box.available_sizes(), (std::vector<double> { 0.25, 0.5 }));
    EXPECT_EQ (model->num_input_channels(), 1);
    EXPECT_EQ (model->num_output_channels(), 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The comparison is strict: 0.25 is not below 0.25, so it moves on to index 1, while 0.2 stays
    // at 0. If no threshold is above the size, the last submodel is taken. That covers 1.0 and
    // 1.5, and also NaN, for which every comparison is false.
    const std::pair<double, size_t> rows[] = { { 0.0, 0 }, { 0.2, 0 }, { 0.25, 1 }, { 0.4, 1 }, { 0.5, 2 },
                                               { 0.9, 2 }, { 1.0, 2 }, { 1.5, 2 }, { nan, 2 },  { -1.0, 0 } };
    // The rows run in order on one container, so they cover both real switches and sizes that keep
    // the current submodel.
    for (const auto& [size, index] : rows)
    {
        box.set_slimmable_size (size);
        EXPECT_EQ (box.get_active_index(), index) << "size " << size;
        EXPECT_EQ (firstOutput (*model), static_cast<double> (index + 1)) << "size " << size;
        EXPECT_EQ (model->warm_up_sample_count(), static_cast<int> (index) + 3) << "size " << size;
    }

    auto single = nam::create_dsp_from_json (container ({ submodel (1.0, constantModel (5.0, 1)) }));
    EXPECT_TRUE (asContainer (*single).available_sizes().empty());
    for (double size : { 0.0, 0.5, 1.0, nan })
    {
        asContainer (*single).set_slimmable_size (size);
        EXPECT_EQ (asContainer (*single).get_active_index(), 0u);
    }
}

TEST (ContainerModel, resetReachesTheRunningSubmodelAndSwitchingResetsTheTarget)
{
    // No reset is made here, because the first checks look at the state before one.
    auto model = threeSizes();
    auto& box = asContainer (*model);

    box.set_slimmable_size (1.0); // already running: nothing is reset
    EXPECT_FALSE (box.get_submodel (2).has_sample_rate());

    // Before any reset a switch uses the container's expected rate and its size (0, which
    // the submodel's warm-up turns into 4096).
    box.set_slimmable_size (0.0);
    EXPECT_EQ (box.get_submodel (0).get_sample_rate(), 48000.0);
    EXPECT_EQ (box.get_submodel (0).get_max_buffer_size(), 4096);

    // Submodel 0 is running at this point. The new rate differs from the expected 48000 and is
    // still taken over.
    model->reset (44100.0, 128);
    EXPECT_EQ (model->get_sample_rate(), 44100.0);
    EXPECT_EQ (model->get_max_buffer_size(), 128);
    EXPECT_EQ (box.get_submodel (0).get_sample_rate(), 44100.0);
    EXPECT_EQ (box.get_submodel (0).get_max_buffer_size(), 128);
    EXPECT_FALSE (box.get_submodel (1).has_sample_rate()) << "only the running submodel is reset";
    EXPECT_FALSE (box.get_submodel (2).has_sample_rate());

    // 0.3 selects submodel 1, which the reset above passed by. Switching has to give it the rate
    // and block size of that reset, otherwise it would run without them.
    box.set_slimmable_size (0.3);
    EXPECT_EQ (box.get_submodel (1).get_sample_rate(), 44100.0);
    EXPECT_EQ (box.get_submodel (1).get_max_buffer_size(), 128);

    // Unlike reset, this flag goes to the idle submodels too, so a later switch finds it already
    // set.
    model->set_warm_up_on_reset (false);
    for (size_t i = 0; i < box.get_submodel_count(); ++i)
        EXPECT_FALSE (box.get_submodel (i).get_warm_up_on_reset());
}

TEST (ContainerModel, errorsAndTheirMessages)
{
    const auto small = [] { return constantModel (1.0, 1); };
    struct Row
    {
        const char* name;
        json model;
        // Tells the engine's own std::runtime_error from an exception of the JSON library, so a
        // row fails if the error comes from the wrong layer.
        std::string kind;
        std::string message;
    };
    const std::string notArray = "SlimmableContainer: 'submodels' must be a non-empty array";
    auto badVersion = small();
    badVersion["version"] = "0.4.0";
    auto twoOutputs = smallConfig();
    twoOutputs["layers"][0]["head_size"] = 2;

    // Each row breaks one rule and keeps the rest valid, so the message shows which check fired.
    // Thresholds must rise strictly, so two of 0.5 count as unsorted, and the last must reach 1.0.
    // An error raised while building a submodel comes out with its own text and no container
    // prefix.
    const std::vector<Row> rows = {
        { "empty array", container (json::array()), "runtime_error", notArray },
        { "object", container (json::object()), "runtime_error", notArray },
        { "absent", modelObject ("SlimmableContainer", json::object(), {}), "runtime_error", notArray },
        { "not an object config", modelObject ("SlimmableContainer", json::array ({ 1 }), {}), "runtime_error", notArray },
        { "equal thresholds", container ({ submodel (0.5, small()), submodel (0.5, small()), submodel (1.0, small()) }), "runtime_error",
          "ContainerModel: submodels must be sorted by ascending max_value" },
        { "last below one", container ({ submodel (0.3, small()), submodel (0.9, small()) }), "runtime_error",
          "ContainerModel: last submodel max_value must be >= 1.0" },
        { "sample rate", container ({ submodel (1.0, constantModel (1.0, 1, 44100.0)) }), "runtime_error",
          "ContainerModel: submodel sample rate mismatch (expected 48000, got 44100)" },
        { "element not an object", container ({ 5 }), "json", "[json.exception.type_error.304] cannot use at() with number" },
        { "no max_value", container ({ { { "model", small() } } }), "json", "[json.exception.out_of_range.403] key 'max_value' not found" },
        { "no model", container ({ { { "max_value", 1.0 } } }), "json", "[json.exception.out_of_range.403] key 'model' not found" },
        { "submodel error", container ({ submodel (1.0, badVersion) }), "runtime_error",
          "Model config is an unsupported version 0.4.0." },
        // This engine's choice: the container passes one input and one output array through.
        { "two outputs",
          container ({ submodel (1.0, modelObject ("WaveNet", twoOutputs, seededWeights (wavenetWeightCount (twoOutputs), 1))) }),
          "runtime_error", "ContainerModel: submodel 0 must have one input and one output channel (has 1 and 2)" },
    };
    for (const auto& row : rows)
    {
        const auto error = thrownError ([&] { nam::create_dsp_from_json (row.model); });
        EXPECT_EQ (error.kind, row.kind) << row.name;
        EXPECT_EQ (error.message, row.message) << row.name;
    }

    // Calls the constructor directly, because from JSON an empty list is already refused with the
    // "non-empty array" message.
    EXPECT_EQ (thrownMessage ([] { ContainerModel ({}, 48000.0); }), "ContainerModel: no submodels provided");

    // Submodels without a rate fit any container; a container without one takes any rate.
    EXPECT_NO_THROW (nam::create_dsp_from_json (container ({ submodel (1.0, constantModel (1.0, 1, -1.0)) })));
    // The two submodels disagree with each other, 44100 against 96000, yet both are accepted:
    // rates are compared with the container's, and -1 means it has none.
    auto free = nam::create_dsp_from_json (
        container ({ submodel (0.5, constantModel (1.0, 1, 44100.0)), submodel (1.0, constantModel (2.0, 1, 96000.0)) }, -1.0));
    EXPECT_EQ (free->get_expected_sample_rate(), -1.0);
}

TEST (ContainerModel, processAllocatesAndLocksNothing)
{
    auto model = threeSizes();
    model->reset (48000.0, 256);
    // Switching resets the target submodel, so it is done before the guard starts watching, as are
    // the reset and the buffer allocations.
    asContainer (*model).set_slimmable_size (0.3);

    std::vector<double> in (256, 0.2), out (256);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };
    realtime::RealtimeGuard guard;
    // Block lengths vary but stay within the 256 given to reset.
    for (int block : { 256, 1, 17, 255 })
        model->process (inputs, outputs, block);
    // The counts are copied before the checks, so whatever the test macros allocate cannot show up
    // in them.
    const auto violations = guard.violations();
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.locks, 0u);
    // Confirms that submodel 1, chosen by size 0.3, was the one measured.
    EXPECT_EQ (out[0], 2.0);
}

// Run under ThreadSanitizer in CI: switching A -> B -> A while another thread processes
// must never reset the submodel that a process call is still inside.
TEST (ContainerModel, switchingBackAndForthWhileProcessingIsRaceFree)
{
    auto model = nam::create_dsp_from_json (container ({ submodel (0.5, constantModel (1.0, 2)), submodel (1.0, constantModel (2.0, 3)) }));
    auto& box = asContainer (*model);
    model->reset (48000.0, 32);

    std::atomic<bool> done { false };
    // mixedBlocks gains one per offending frame, up to 32 in a block, so only zero or nonzero
    // matters. Both counters are atomic because the two threads share them.
    std::atomic<int> mixedBlocks { 0 }, blocks { 0 };
    std::thread audio (
        [&]
        {
            // The buffers belong to this thread, so the model is the only non-atomic object both
            // threads work on.
            std::vector<double> in (32, 0.3), out (32);
            double* inputs[] = { in.data() };
            double* outputs[] = { out.data() };
            while (! done.load())
            {
                model->process (inputs, outputs, 32);
                // Each block runs one submodel from start to end.
                for (double value : out)
                    if (value != out[0] || (value != 1.0 && value != 2.0))
                        mixedBlocks.fetch_add (1);
                // Counted after the block has been processed and checked, so a rise in the count
                // means a whole block is finished.
                blocks.fetch_add (1);
            }
        });

    // Returns once the count has moved since the call. The block that moved it may have started
    // before the call.
    const auto waitForABlock = [&]
    {
        const int seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };
    // Makes sure the audio thread is really processing before the first switch; otherwise many
    // switches could pass with nothing running.
    waitForABlock();
    for (int i = 0; i < 600; ++i)
    {
        // Even steps select submodel 0 and odd steps submodel 1. The last step, 599, is odd, which
        // is why index 1 is expected at the end.
        box.set_slimmable_size (i % 2 == 0 ? 0.1 : 0.9);
        // Mostly quick switches back, which meet a process call still in the old submodel;
        // now and then let a block through so both submodels really run.
        if (i % 4 == 3)
            waitForABlock();
    }
    // The thread must be stopped and joined before the final checks, and before the model and
    // counters it refers to go out of scope.
    done.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (mixedBlocks.load(), 0);
    EXPECT_EQ (box.get_active_index(), 1u);
}
