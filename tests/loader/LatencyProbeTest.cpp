/*
 * Feeds the latency probe models whose impulse response is given as a function, and checks the
 * sample index it reports. ResponseModel notes where a non-zero input arrives and answers by the
 * number of samples elapsed since then. latencyOf wraps one complete run, while the later tests
 * keep the model so that they can read its block and frame counters.
 */
#include "ScriptedModel.h"

#include "loader/LatencyProbe.h"

#include <gtest/gtest.h>

namespace
{
using Karvo::NeuralAmpLoader::measureModelLatency;
using loadertest::ScriptedModel;

// A model whose response to the probe's impulse is `response` (indexed from the impulse).
class ResponseModel : public nam::DSP
{
public:
    explicit ResponseModel (std::function<double (long)> responseAt, int outputs = 1)
        : nam::DSP (1, outputs, 48000.0), response (std::move (responseAt))
    {
    }

    void process (double** input, double** output, int num_frames) override
    {
        ++blocks;
        frames += num_frames;
        for (int t = 0; t < num_frames; ++t, ++position)
        {
            if (input[0][t] != 0.0)
                impulseAt = position;
            for (int channel = 0; channel < num_output_channels(); ++channel)
                output[channel][t] = impulseAt < 0 || channel > 0 ? 0.0 : response (position - impulseAt);
        }
    }

    std::function<double (long)> response;
    // Runs on across blocks, so a response may come many blocks after the impulse.
    long position = 0;
    long impulseAt = -1;
    int blocks = 0;
    long frames = 0;
};

int latencyOf (std::function<double (long)> response)
{
    ResponseModel model (std::move (response));
    model.reset (48000.0, 64);
    return measureModelLatency (model, {});
}

TEST (LatencyProbeTest, theLatencyIsTheFirstSampleReachingOnePercentOfThePeak)
{
    struct Case
    {
        const char* what;
        std::function<double (long)> response;
        int expected;
    };
    // The threshold follows the peak's magnitude: a peak of -1.0 gives 0.01, so 0.005 at 290 is
    // passed over. Index 2047 is the last of 32 x 64 = 2048 samples, and a response from 2048 on
    // counts as silence.
    const Case cases[] = {
        { "silence", [] (long) { return 0.0; }, -1 },
        { "an immediate response", [] (long i) { return i == 0 ? 0.2 : 0.0; }, 0 },
        { "a first qualifying sample at 300", [] (long i) { return i == 300 ? -1.0 : i == 290 ? 0.005 : 0.0; }, 300 },
        { "exactly 1 % of the peak counts", [] (long i) { return i == 40 ? 0.01 : i == 50 ? 1.0 : 0.0; }, 40 },
        { "just under 1 % does not", [] (long i) { return i == 40 ? 0.0099 : i == 50 ? 1.0 : 0.0; }, 50 },
        { "the last recorded sample", [] (long i) { return i == 2047 ? 1.0 : 0.0; }, 2047 },
        { "a response after the recording", [] (long i) { return i >= 2048 ? 1.0 : 0.0; }, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (latencyOf (c.response), c.expected) << c.what;
}

TEST (LatencyProbeTest, thirtyTwoBlocksOfSixtyFourAreRecordedFromChannelZero)
{
    // Channel 1 answers at once, channel 0 after 100 samples: only channel 0 counts.
    ResponseModel model ([] (long i) { return i == 100 ? 1.0 : 0.0; }, 2);
    model.reset (48000.0, 64);
    // Zeroed after the reset, so that only blocks run by the measurement are counted.
    model.blocks = 0;
    model.frames = 0;
    EXPECT_EQ (measureModelLatency (model, {}), 100);
    EXPECT_EQ (model.blocks, 32);
    EXPECT_EQ (model.frames, 2048);
}

TEST (LatencyProbeTest, aCancelEndsTheMeasurementWithMinusOne)
{
    for (const int cancelAt : { 0, 1, 40, 63, 64 })
    {
        ResponseModel model ([] (long i) { return i == 1500 ? 1.0 : 0.0; });
        model.reset (48000.0, 64);
        model.blocks = 0;
        int asked = 0;
        // The cancel test answers no cancelAt times, then yes. With 40, at most 21 blocks may run;
        // with 64, the measurement must ask a 65th time before giving its result.
        EXPECT_EQ (measureModelLatency (model, [&] { return asked++ >= cancelAt; }), -1) << cancelAt;
        EXPECT_LE (model.blocks, cancelAt / 2 + 1);
    }
}

} // namespace
