// Every catalogue model, run by the engine, against the independent double-precision
// reference. After one reset at the prepared maximum (with its warm-up), blocks of 1,
// 7, 64 and 4096 frames must all match the reference within 1e-5 relative RMS.

#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"
#include "engine/wavenet/WaveNet.h"
#include "engine/wavenet/WaveNetConfig.h"
#include "models/Catalogue.h"
#include "models/ProbeSignal.h"
#include "reference/ModelFactory.h"

using namespace enginetest;

namespace
{
constexpr int preparedMaximum = 4096;
constexpr size_t signalLength = 6000;
constexpr double tolerance = 1e-5;

using Signal = reference::Signal;

Signal processSignal (nam::DSP& model, const Signal& input, int blockSize)
{
    const size_t frames = reference::frameCount (input);
    Signal output = reference::zeroSignal (static_cast<size_t> (model.num_output_channels()), frames);
    std::vector<double*> in (input.size()), out (output.size());
    Signal scratchIn = input; // the engine may not write its input, but takes non-const pointers
    for (size_t start = 0; start < frames; start += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (blockSize), frames - start));
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = scratchIn[c].data() + start;
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = output[c].data() + start;
        model.process (in.data(), out.data(), n);
    }
    return output;
}

double worstRelativeRms (const Signal& actual, const Signal& expected)
{
    double worst = 0.0;
    for (size_t c = 0; c < expected.size(); ++c)
        worst = std::max (worst, relativeRms (actual[c], expected[c]));
    return worst;
}

// Zero frames the engine's reset pushes before the first block.
size_t warmUpFrames (int warmUpCount)
{
    const size_t n = static_cast<size_t> (std::max (warmUpCount, 0));
    return (n + preparedMaximum - 1) / preparedMaximum * preparedMaximum;
}

class EngineAgainstReference : public testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (EngineAgainstReference, matchesInEveryBlockSize)
{
    const auto entry = testmodels::catalogueEntry (GetParam());
    std::unique_ptr<nam::DSP> model;
    const auto error = thrownMessage ([&] { model = nam::create_dsp_from_json (entry.model); });
    ASSERT_TRUE (model) << error;
    const auto expectedModel = reference::makeModel (entry.model);

    ASSERT_EQ (model->num_input_channels(), expectedModel->inChannels());
    ASSERT_EQ (model->num_output_channels(), expectedModel->outChannels());
    EXPECT_EQ (model->warm_up_sample_count(), expectedModel->warmUpSampleCount());

    // A bounded model's state after enough silence no longer depends on how much came;
    // a recurrent one must see exactly the silence the engine pushed.
    const int engineWarmUp = model->warm_up_sample_count();
    const int settle = expectedModel->receptiveField() > 0 ? std::max (engineWarmUp, expectedModel->receptiveField()) : engineWarmUp;
    const size_t silence = warmUpFrames (settle);

    const auto probe = testmodels::probeSignal (static_cast<size_t> (model->num_input_channels()), signalLength);
    Signal referenceInput = reference::zeroSignal (probe.size(), silence + signalLength);
    for (size_t c = 0; c < probe.size(); ++c)
        std::copy (probe[c].begin(), probe[c].end(), referenceInput[c].begin() + static_cast<long> (silence));
    auto expected = expectedModel->process (referenceInput);
    for (auto& channel : expected)
        channel.erase (channel.begin(), channel.begin() + static_cast<long> (silence));

    const double rate = model->get_expected_sample_rate() > 0.0 ? model->get_expected_sample_rate() : 48000.0;
    for (int block : { preparedMaximum, 1, 7, 64 })
    {
        model->reset (rate, preparedMaximum);
        EXPECT_LT (worstRelativeRms (processSignal (*model, probe, block), expected), tolerance) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Catalogue, EngineAgainstReference, testing::ValuesIn (testmodels::catalogueNames()),
                          [] (const testing::TestParamInfo<std::string>& info) { return info.param; });

// The A2 fast model and the general WaveNet built from the same file agree.
TEST (A2FastPath, matchesTheGeneralWaveNetOnTheSameFile)
{
    for (const char* name : { "a2_3ch", "a2_8ch" })
    {
        const auto model = testmodels::catalogueEntry (name).model;
        auto fast = nam::create_dsp_from_json (model);
        ASSERT_EQ (dynamic_cast<nam::wavenet::WaveNet*> (fast.get()), nullptr) << name << " should take the fast path";

        auto config = nam::wavenet::parse_wavenet_config (model["config"], 48000.0);
        auto general = config.create (model["weights"].get<std::vector<float>>(), 48000.0);
        EXPECT_EQ (fast->warm_up_sample_count(), general->warm_up_sample_count());

        const auto probe = testmodels::probeSignal (1, 20000);
        for (int block : { 1, 64, 512 })
        {
            fast->reset (48000.0, 512);
            general->reset (48000.0, 512);
            EXPECT_LT (relativeRms (processSignal (*fast, probe, block)[0], processSignal (*general, probe, block)[0]), tolerance)
                << name << " block " << block;
        }
    }
}
