// pelorin_render: a mono model over a mono raw float32 file at the model's own rate, in
// blocks of the size asked for; a model that is not mono or an input that is not float32
// is refused and leaves no output behind.

#include "ToolRun.h"

#include "models/LoaderTestModels.h"
#include "engine/ModelFactory.h"
#include "models/Catalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using toolstest::runTool;

// A fixed formula rather than random values, so that each run of the tool and of the engine gets
// the same samples. No sample exceeds 0.6 in size.
std::vector<float> testInput (size_t length)
{
    std::vector<float> samples (length);
    for (size_t i = 0; i < length; ++i)
        samples[i] = (float) (0.6 * std::sin (0.013 * (double) i) * std::cos (0.0021 * (double) i));
    return samples;
}

// The engine's own output for the model, fed in blocks of blockSize as the tool does.
std::vector<float> engineOutput (const nlohmann::json& modelJson, const std::vector<float>& input, int blockSize)
{
    auto model = nam::create_dsp_from_json (modelJson);
    // A model that states no positive rate is run at 48 kHz.
    const double rate = model->get_expected_sample_rate() > 0.0 ? model->get_expected_sample_rate() : 48000.0;
    // Comes before the first process call and announces the largest block that will follow.
    model->reset (rate, blockSize);

    std::vector<float> output (input.size());
    std::vector<double> in ((size_t) blockSize), out ((size_t) blockSize);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be short: 5000 samples in blocks of 64 make 78 full blocks and one of
        // 8. Only those frames are processed and copied, so stale values at the end of the buffers
        // never reach the output.
        const size_t frames = std::min ((size_t) blockSize, input.size() - start);
        for (size_t i = 0; i < frames; ++i)
            in[i] = input[start + i];
        double* inputs[] = { in.data() };
        double* outputs[] = { out.data() };
        model->process (inputs, outputs, (int) frames);
        for (size_t i = 0; i < frames; ++i)
            output[start + i] = (float) out[i];
    }

    return output;
}

// Gives each test its own folder with a valid input file in it. The output path is only named
// here, so a file found there was written by the tool.
class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = toolstest::freshFolder();
        inputFile = folder / "in.f32";
        outputFile = folder / "out.f32";
        ASSERT_TRUE (toolstest::writeFloats (inputFile, input));
    }

    toolstest::ToolResult renderWith (const nlohmann::json& model, const std::vector<std::string>& options = {})
    {
        const auto modelFile = folder / "model.nam";
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE (toolstest::writeText (modelFile, model.dump()));
        std::vector<std::string> arguments { modelFile.string(), inputFile.string(), outputFile.string() };
        arguments.insert (arguments.end(), options.begin(), options.end());
        return runTool (PELORIN_RENDER_TOOL, arguments);
    }

    // Set when the fixture is constructed, which is before SetUp writes it to the input file.
    const std::vector<float> input = testInput (5000);
    std::filesystem::path folder, inputFile, outputFile;
};

TEST_F (RenderTool, ADelayModelAt44100HzDelaysTheInputByItsOwnSamples)
{
    // No resampling: the 44.1 kHz file comes out as long as it went in, 5 samples later.
    for (const int block : { 64, 7 })
    {
        // Neither block size divides 5000: 64 leaves a last block of 8 samples and 7 leaves one of
        // 2, so the short final block is covered too.
        SCOPED_TRACE (block);
        const auto result = renderWith (loadertest::identityLikeModel (44100.0, 5), { "--block", std::to_string (block) });
        ASSERT_EQ (result.exitCode, 0) << result.errors;

        const auto output = toolstest::readFloats (outputFile);
        ASSERT_EQ (output.size(), input.size());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (output[i], 0.0f) << "sample " << i;

        // Keeps only the largest error, so a wrong delay gives one failure instead of thousands.
        double worst = 0.0;
        for (size_t i = 5; i < output.size(); ++i)
            worst = std::max (worst, (double) std::abs (output[i] - input[i - 5]));
        EXPECT_LT (worst, 1.0e-6);
    }
}

TEST_F (RenderTool, PlaysAModelExactlyAsTheEngineDoes)
{
    for (const char* name : { "lstm_1x8", "a2_8ch" })
    {
        SCOPED_TRACE (name);
        const auto model = testmodels::catalogueEntry (name).model;
        const auto result = renderWith (model, { "--block", "100" });
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        // Compared bit for bit, which is why both sides run in blocks of 100.
        EXPECT_EQ (toolstest::readFloats (outputFile), engineOutput (model, input, 100));
    }
}

TEST_F (RenderTool, RefusesWhatItCannotRenderAndLeavesNoOutput)
{
    const auto stereo = renderWith (testmodels::catalogueEntry ("wavenet_stereo").model);
    EXPECT_EQ (stereo.exitCode, 1);
    EXPECT_NE (stereo.errors.find ("is not mono"), std::string::npos) << stereo.errors;

    // Replaces the fixture's valid input for the rest of the test. The run with block size 0 below
    // therefore also gets this file, yet must complain about the option.
    ASSERT_TRUE (toolstest::writeText (inputFile, "123456")); // 6 bytes: not whole float32 samples
    const auto odd = renderWith (loadertest::identityLikeModel (48000.0));
    EXPECT_EQ (odd.exitCode, 1);
    EXPECT_NE (odd.errors.find ("not raw float32"), std::string::npos) << odd.errors;

    const auto badBlock = renderWith (loadertest::identityLikeModel (48000.0), { "--block", "0" });
    EXPECT_EQ (badBlock.exitCode, 1);
    EXPECT_NE (badBlock.errors.find ("--block"), std::string::npos) << badBlock.errors;

    // All three runs name the same output, so one check at the end covers them, including the
    // partial file.
    EXPECT_FALSE (std::filesystem::exists (outputFile));
    EXPECT_FALSE (std::filesystem::exists (folder / "out.f32.partial"));
}

} // namespace
