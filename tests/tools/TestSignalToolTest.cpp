// pelorin_make_test_signal: a 110 Hz sine at half scale and 48 kHz, as raw float32, for
// the length asked for (one second by default); a length out of range writes nothing.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using toolstest::runTool;

TEST (TestSignalTool, WritesTheSineAt48kHzForTheLengthAskedFor)
{
    const auto folder = toolstest::freshFolder();

    // An empty lengthArgument stands for leaving the length out, which tests the default.
    struct Case
    {
        std::vector<std::string> lengthArgument;
        size_t expectedSamples;
    };

    // Half a second at 48000 samples per second is 24000 samples; no argument gives one second,
    // 48000.
    const Case cases[] = { { { "0.5" }, 24000 }, { {}, 48000 } };

    for (const auto& c : cases)
    {
        const auto file = folder / "signal.f32";
        auto arguments = std::vector<std::string> { file.string() };
        // Appending nothing leaves the file name as the sole argument, which differs from passing
        // an empty word.
        arguments.insert (arguments.end(), c.lengthArgument.begin(), c.lengthArgument.end());
        SCOPED_TRACE (c.expectedSamples);

        const auto result = runTool (PELORIN_TEST_SIGNAL_TOOL, arguments);
        ASSERT_EQ (result.exitCode, 0) << result.errors;

        const auto samples = toolstest::readFloats (file);
        // Must hold before the loop, since an empty result would leave the worst error at 0 and
        // pass.
        ASSERT_EQ (samples.size(), c.expectedSamples);

        double worst = 0.0;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max (worst, std::abs (samples[i] - 0.5 * std::sin (2.0 * M_PI * 110.0 * (double) i / 48000.0)));

        // Rounding to float32 costs less than 1e-7 at this level, so the limit leaves room for it
        // but not for a wrong pitch or scale.
        EXPECT_LT (worst, 1.0e-6);
    }
}

TEST (TestSignalTool, RefusesALengthOutOfRangeAndWritesNothing)
{
    const auto folder = toolstest::freshFolder();
    const auto file = folder / "signal.f32";

    // Zero, a negative length, one second more than an hour, and a word that is no number.
    for (const char* length : { "0", "-1", "3601", "many" })
    {
        SCOPED_TRACE (length);
        const auto result = runTool (PELORIN_TEST_SIGNAL_TOOL, { file.string(), length });
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_NE (result.errors.find ("SECONDS"), std::string::npos) << result.errors;
        EXPECT_FALSE (std::filesystem::exists (file));
    }

    EXPECT_EQ (runTool (PELORIN_TEST_SIGNAL_TOOL, {}).exitCode, 1) << "no output named";
}

} // namespace
