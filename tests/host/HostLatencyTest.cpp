// The latency the host is told against the delay the signal really has: a model that only
// delays its input is loaded through the plug-in state, at the host's rate or at another
// one (then the plug-in resamples around it), and an impulse shows where the sound comes
// out. A host that compensates by the reported latency then lines the track up exactly.
//
// Where the sound "comes out" is the onset by the plug-in's own rule (the first sample at
// 1 % of the response's peak), the rule by which it measures its models and converters:
// a converter's response rises over several samples before its peak, so the peak would
// lie a few samples behind any latency a plug-in could report.

#include "HostSignals.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

struct LatencyCase
{
    double hostRate;
    double modelRate;
    int modelDelay; // in model samples
};

std::string nameOf (const testing::TestParamInfo<LatencyCase>& info)
{
    return "host" + std::to_string ((int) info.param.hostRate) + "_model" + std::to_string ((int) info.param.modelRate)
           + "_delay" + std::to_string (info.param.modelDelay);
}

class HostLatency : public testing::TestWithParam<LatencyCase>
{
};

// Where an impulse sent at 50 ms comes out, relative to it. The converters repeat their
// pattern of output counts every few hundred host samples at most (160 for 44.1 <-> 48 kHz),
// and 50 ms is a whole number of those periods at every rate pair used here, so the
// impulse meets the converters in the state in which the plug-in measured them.
int measuredDelay (Instance& instance, double sampleRate)
{
    const size_t position = (size_t) (0.05 * sampleRate);
    const auto output = render (instance, impulse ((size_t) (0.2 * sampleRate), position), 256);
    return (int) onsetIndex (output) - (int) position;
}

// The peak that an impulse of twice full scale comes out with. The delay models' Hardtanh
// limits it to about full scale, a plug-in without a model passes it whole: with a delay
// of 0 at the host's rate this is what tells a loaded model from none.
double peakOfAnOverload (Instance& instance, double sampleRate)
{
    const size_t position = (size_t) (0.05 * sampleRate);
    return peakMagnitude (render (instance, impulse ((size_t) (0.2 * sampleRate), position, 2.0), 256));
}

constexpr double overloadLimit = 1.5; // between the model's limit and the whole impulse

TEST (HostLatencyProbe, AnOverloadComesOutWholeWithoutAModelAndLimitedWithOne)
{
    // Each on a fresh instance, the model restored before the first preparation as in the
    // rows below (a restore into a playing instance would fade over to it).
    auto empty = createInstance (48000.0, 256);
    ASSERT_NE (empty, nullptr);
    prepare (*empty, 48000.0, 256);
    EXPECT_GT (peakOfAnOverload (*empty, 48000.0), overloadLimit);

    auto loaded = createInstance (48000.0, 256);
    ASSERT_NE (loaded, nullptr);
    restorePluginState (*loaded, makePluginState ({}, { delayModel (ampSlot, 48000.0, 0) }));
    prepare (*loaded, 48000.0, 256);
    EXPECT_LT (peakOfAnOverload (*loaded, 48000.0), overloadLimit);
}

TEST_P (HostLatency, ReportedLatencyIsWhereTheSoundComesOut)
{
    const auto& param = GetParam();
    auto instance = createInstance (param.hostRate, 256);
    ASSERT_NE (instance, nullptr);

    restorePluginState (*instance, makePluginState ({}, { delayModel (ampSlot, param.modelRate, param.modelDelay) }));
    prepare (*instance, param.hostRate, 256);

    const int delay = measuredDelay (*instance, param.hostRate);
    EXPECT_GE (delay, param.modelDelay * param.hostRate / param.modelRate - 1.0) << "the model's own delay at least";
    if (param.hostRate != param.modelRate)
    {
        EXPECT_GT (delay, 0) << "the converters around the model delay the sound";
    }
    EXPECT_TRUE (pumpUntil ([&] { return instance->getLatencySamples() == delay; }))
        << "reported " << instance->getLatencySamples() << ", the impulse came out after " << delay;

    // A row whose delay is 0 would also pass with no model at all: the model must play.
    EXPECT_LT (peakOfAnOverload (*instance, param.hostRate), overloadLimit) << "no model plays";
}

// Resampled delays are whole host samples here (147 samples at 44.1 kHz are 160 at 48 kHz):
// a fractional one is reported rounded, and where its onset falls depends on the shape
// of the converters' response.
INSTANTIATE_TEST_SUITE_P (ModelsAndRates, HostLatency,
                          testing::Values (LatencyCase { 48000.0, 48000.0, 0 },
                                           LatencyCase { 48000.0, 48000.0, 37 },
                                           LatencyCase { 96000.0, 96000.0, 200 },
                                           LatencyCase { 48000.0, 44100.0, 0 },
                                           LatencyCase { 48000.0, 44100.0, 147 },
                                           LatencyCase { 44100.0, 48000.0, 160 },
                                           LatencyCase { 96000.0, 48000.0, 10 }),
                          nameOf);

// The delay-compensation offsets, by which a user corrects what the host is told: a model
// slot compensates the larger of its offset and the model's own latency (a load writes the
// latter into the offset, so an offset above it adds only its excess); the offset of a
// slot without a model counts as it is. The model's sound itself is not delayed by them.
TEST (HostLatencyOffsets, OffsetsRaiseTheLatencyAsTheRigCompensatesThem)
{
    struct OffsetCase
    {
        float ampOffset, cabOffset;
        int reported;
    };

    // The amp slot plays a model with 37 samples of latency; the cab slot is empty.
    const OffsetCase cases[] = {
        { 0.0f, 0.0f, 37 },    // below the model's latency: the model's latency
        { 20.0f, 0.0f, 37 },
        { 100.0f, 0.0f, 100 }, // above it: only the excess adds
        { 100.0f, 3.0f, 103 },
        { 0.0f, 3.0f, 40 },
    };

    for (const auto& offsets : cases)
    {
        SCOPED_TRACE ("amp offset " + juce::String (offsets.ampOffset) + ", cab offset " + juce::String (offsets.cabOffset));
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        restorePluginState (*instance, makePluginState ({ { "ampPdcOffset", offsets.ampOffset }, { "cabPdcOffset", offsets.cabOffset } },
                                                        { delayModel (ampSlot, 48000.0, 37) }));
        prepare (*instance, 48000.0, 256);

        EXPECT_TRUE (pumpUntil ([&] { return instance->getLatencySamples() == offsets.reported; }))
            << "reported " << instance->getLatencySamples();
    }
}

// A host that changes the rate re-prepares the plug-in; the latency of a resampled model
// follows the new rate.
TEST (HostLatencyOffsets, LatencyFollowsARateChange)
{
    auto instance = createInstance (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    restorePluginState (*instance, makePluginState ({}, { delayModel (ampSlot, 44100.0, 147) }));

    for (double rate : { 44100.0, 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        prepare (*instance, rate, 512);
        const int delay = measuredDelay (*instance, rate);
        EXPECT_GE (delay, (int) std::lround (147.0 * rate / 44100.0));
        EXPECT_TRUE (pumpUntil ([&] { return instance->getLatencySamples() == delay; }))
            << "reported " << instance->getLatencySamples() << ", the impulse came out after " << delay;
        instance->releaseResources();
    }
}

} // namespace
} // namespace hosttest
