// The rig's latency: the reported total against the measured delay of an impulse through
// the wet chain, the dry paths of the mixes, the bypasses and the power switch, for slots
// with and without latency; the delay-compensation offsets with their quiet time, their
// clamp and the rule that a load's own estimate is not counted twice.

#include "QuietTimeClock.h"
#include "RigTestFixture.h"

#include "rig/ParameterIds.h"

#include <thread>

namespace
{

using namespace rigtest;
namespace ids = Karvo::Pelorin::ParameterIds;

constexpr double fs = 48000.0;
constexpr int responseLength = 4096;

// One slot's asset in a combination.
enum class Asset
{
    none,
    response,     // a unit impulse response: no latency
    flat,         // a 48 kHz identity model: no latency
    delayed,      // a 48 kHz identity model delayed by 17 samples (network latency)
    resampled,    // a 44.1 kHz identity model (converter latency)
    resampledAndDelayed // a 96 kHz identity model delayed by 4 model samples (both)
};

const char* nameOf (Asset asset)
{
    switch (asset)
    {
        case Asset::none: return "none";
        case Asset::response: return "response";
        case Asset::flat: return "flat";
        case Asset::delayed: return "delayed";
        case Asset::resampled: return "resampled";
        case Asset::resampledAndDelayed: return "resampled+delayed";
    }
    return "?";
}

juce::MemoryBlock modelFor (Asset asset)
{
    switch (asset)
    {
        case Asset::delayed: return identityModel (48000.0, 17);
        case Asset::resampled: return identityModel (44100.0, 0);
        case Asset::resampledAndDelayed: return identityModel (96000.0, 4);
        default: return identityModel (48000.0, 0);
    }
}

bool isModel (Asset asset)
{
    return asset != Asset::none && asset != Asset::response;
}

bool resamples (Asset asset)
{
    return asset == Asset::resampled || asset == Asset::resampledAndDelayed;
}

class RigLatencyTest : public RigTest
{
protected:
    void loadCombination (Asset pedalAsset, Asset ampAsset, Asset cabAsset)
    {
        rig = std::make_unique<Rig> (host.parameters);
        prepare (64, fs);

        if (isModel (pedalAsset))
        {
            ASSERT_TRUE (loadModel (Rig::pedal, modelFor (pedalAsset)));
        }
        else if (pedalAsset == Asset::response)
        {
            ASSERT_TRUE (rig->getPedalImpulseAccess().loadImpulseResponseData (unitImpulseResponse(), "p", {}).success);
        }

        if (isModel (ampAsset))
        {
            ASSERT_TRUE (loadModel (Rig::amp, modelFor (ampAsset)));
        }

        if (isModel (cabAsset))
        {
            ASSERT_TRUE (loadModel (Rig::cab, modelFor (cabAsset)));
        }
        else if (cabAsset == Asset::response)
        {
            ASSERT_TRUE (rig->getCabImpulseAccess().loadImpulseResponseData (unitImpulseResponse(), "c", {}).success);
        }

        settle();
    }

    // Prepares afresh (the converters start from where their latency was measured), jumps
    // the chain to the parameters and returns where an impulse comes out. The impulse
    // follows 160 silent samples: the models' DC blockers start from the first sample they
    // see, and 160 samples at 48 kHz are a whole number of 44.1 kHz samples, so the
    // converters meet the impulse in the phase their latency was measured in.
    int measuredDelay()
    {
        prepare (64, fs);
        return onset (impulseResponse (responseLength, 160));
    }

    void setOffsets (int pedalOffset, int ampOffset, int cabOffset)
    {
        host.set (ids::pedalPdcOffset, (float) pedalOffset);
        host.set (ids::ampPdcOffset, (float) ampOffset);
        host.set (ids::cabPdcOffset, (float) cabOffset);
        rig->updateLatency();
    }

    void resetParameters()
    {
        for (const auto& id : { ids::mix, ids::pedalMix })
            host.set (id, 100.0f);

        for (const auto& id : { ids::power, ids::pedalBypass, ids::namBypass, ids::irBypass })
            host.set (id, 0.0f);

        setOffsets (0, 0, 0);
    }
};

TEST_F (RigLatencyTest, ReportedTotalMatchesTheWetDelayAndEveryDryPathForEveryCombination)
{
    const Asset pedalAssets[] = { Asset::none, Asset::response, Asset::flat, Asset::delayed };
    const Asset ampAssets[] = { Asset::none, Asset::flat, Asset::resampled };
    const Asset cabAssets[] = { Asset::none, Asset::response, Asset::delayed, Asset::resampledAndDelayed };

    for (auto pedalAsset : pedalAssets)
        for (auto ampAsset : ampAssets)
            for (auto cabAsset : cabAssets)
            {
                SCOPED_TRACE (testing::Message() << "pedal " << nameOf (pedalAsset) << ", amp " << nameOf (ampAsset)
                                                 << ", cab " << nameOf (cabAsset));
                resetParameters();
                loadCombination (pedalAsset, ampAsset, cabAsset);

                // Each converter's latency is the onset of its own impulse response; with
                // two of them in series the onset of the cascade comes a few samples after
                // the sum of theirs, so only there the wet delay is allowed that much more.
                const int converters = (resamples (ampAsset) ? 1 : 0) + (resamples (cabAsset) ? 1 : 0);
                const int cascadeAllowance = converters >= 2 ? 8 : 0;
                const auto expectWet = [&] (int measured, int total, const char* what) {
                    EXPECT_GE (measured, total) << what;
                    EXPECT_LE (measured, total + cascadeAllowance) << what;
                };

                // As loaded: each model slot's offset holds its own measured latency.
                const int loadedTotal = rig->getLatencySamples();
                expectWet (measuredDelay(), loadedTotal, "as loaded");
                EXPECT_EQ (rig->getLatencySamples(), loadedTotal);

                // Every offset at 0: the same total, still the wet delay.
                setOffsets (0, 0, 0);
                EXPECT_EQ (rig->getLatencySamples(), loadedTotal);
                expectWet (measuredDelay(), loadedTotal, "offsets 0");

                // The dry paths are aligned to the sample with the reported total: global
                // mix and power exactly; the bypasses and the pedal model's own mix keep the
                // other slots' wet paths, so they are measured like the wet delay.
                host.set (ids::mix, 0.0f);
                EXPECT_EQ (measuredDelay(), loadedTotal) << "global mix dry";
                host.set (ids::mix, 100.0f);

                host.set (ids::power, 1.0f);
                EXPECT_EQ (measuredDelay(), loadedTotal) << "power";
                host.set (ids::power, 0.0f);

                for (const auto& bypass : { ids::pedalBypass, ids::namBypass, ids::irBypass })
                {
                    host.set (bypass, 1.0f);
                    expectWet (measuredDelay(), loadedTotal, bypass.toRawUTF8());
                    EXPECT_EQ (rig->getLatencySamples(), loadedTotal) << bypass;
                    host.set (bypass, 0.0f);
                }

                if (isModel (pedalAsset))
                {
                    host.set (ids::pedalMix, 0.0f);
                    expectWet (measuredDelay(), loadedTotal, "pedal mix dry");
                    host.set (ids::pedalMix, 100.0f);
                }

                rig->releaseResources();
            }
}

TEST_F (RigLatencyTest, ALoadSetsTheOffsetToTheModelLatencyWithoutCountingItTwice)
{
    std::vector<int> reports;
    rig->onLatencyChanged = [&] (int total) { reports.push_back (total); };
    prepare (64, fs);

    ASSERT_TRUE (loadModel (Rig::amp, identityModel (48000.0, 40)));
    settle();
    EXPECT_EQ (host.get (ids::ampPdcOffset), 40.0f);
    EXPECT_EQ (slot (Rig::amp).getPdcEstimateSamples(), 40);
    EXPECT_EQ (slot (Rig::amp).getModelLatencySamples(), 40);
    EXPECT_EQ (rig->getLatencySamples(), 40);
    EXPECT_EQ (slot (Rig::amp).getTotalLatencySamples(), 40);
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back(), 40);
    EXPECT_EQ (measuredDelay(), 40);

    // The engine's own dry delay agrees: the amp alone at mix 0 is not a thing, so look
    // at the pedal slot's mix with the same model.
    ASSERT_TRUE (loadModel (Rig::pedal, identityModel (48000.0, 40)));
    settle();
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 40.0f);
    EXPECT_EQ (rig->getLatencySamples(), 80);
    host.set (ids::pedalMix, 0.0f);
    EXPECT_EQ (measuredDelay(), 80);
    host.set (ids::pedalMix, 100.0f);
    EXPECT_EQ (measuredDelay(), 80);

    // An offset above the measured latency adds what it exceeds it by.
    host.set (ids::ampPdcOffset, 100.0f);
    rig->updateLatency();
    EXPECT_EQ (rig->getLatencySamples(), 140);
    host.set (ids::mix, 0.0f);
    EXPECT_EQ (measuredDelay(), 140); // the dry path follows the reported total
    host.set (ids::mix, 100.0f);
    setOffsets (0, 0, 0);
}

TEST_F (RigLatencyTest, EstimatesAreClampedToTheParameterRangeAndNoneCountsAsZero)
{
    // Nothing comes out within the probe's 2048 samples, so the metadata's latency counts.
    auto claiming = loadertest::identityLikeModel (48000.0, 3000);
    claiming["metadata"] = { { "training", { { "data", { { "latency", { { "manual", 70000 } } } } } } } };
    ASSERT_TRUE (loadModel (Rig::cab, modelBytes (claiming)));
    settle();
    EXPECT_EQ (host.get (ids::cabPdcOffset), 50000.0f);

    auto unknown = loadertest::identityLikeModel (48000.0, 3000);
    unknown["metadata"] = { { "training", { { "data", { { "latency", { { "calibration", { { "recommended", 5 } } } } } } } } } };
    ASSERT_TRUE (loadModel (Rig::cab, modelBytes (unknown)));
    settle();
    EXPECT_EQ (host.get (ids::cabPdcOffset), 0.0f);
    EXPECT_EQ (slot (Rig::cab).getPdcEstimateSamples(), -1);
}

TEST_F (RigLatencyTest, OffsetsAreReportedOnceAfterTheirQuietTimeAndAdd)
{
    // The quiet time runs on the test's clock: the test waits for timer ticks instead of
    // the wall clock.
    rigtest::QuietTimeClock clock;
    clock.attach (*rig);
    const auto pumpTicks = [&] (int ticks) {
        const int target = clock.reads() + ticks;
        return pumpUntil ([&] { return clock.reads() >= target; });
    };

    std::vector<int> reports;
    rig->onLatencyChanged = [&] (int total) { reports.push_back (total); };
    prepare (64, fs);
    rig->updateLatency();
    EXPECT_EQ (rig->getLatencySamples(), 0);
    EXPECT_TRUE (reports.empty());

    // A knob dragged in steps 30 ms apart: the quiet time never passes.
    for (int i = 1; i <= 5; ++i)
    {
        host.set (ids::pedalPdcOffset, (float) (10 * i));
        clock.advance (30);
        ASSERT_TRUE (pumpTicks (2));
    }

    EXPECT_TRUE (reports.empty());
    host.set (ids::ampPdcOffset, 7.0f);
    clock.advance ((juce::uint32) Rig::pdcQuietTimeMs - 1);
    ASSERT_TRUE (pumpTicks (2));
    EXPECT_TRUE (reports.empty()) << "reported before the quiet time";

    clock.advance (1);
    ASSERT_TRUE (pumpUntil ([&] { return ! reports.empty(); }));
    EXPECT_FALSE (rig->isPdcChangePending()) << "a second report could follow";
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], 57);

    // Offsets of slots without a model add in full; a flat model's slot too.
    ASSERT_TRUE (loadModel (Rig::amp, identityModel()));
    settle();
    EXPECT_EQ (host.get (ids::ampPdcOffset), 0.0f); // the load set it to the model's (zero) latency
    host.set (ids::ampPdcOffset, 25.0f);
    rig->updateLatency();
    EXPECT_EQ (rig->getLatencySamples(), 50 + 25);

    // While suspended nothing is recomputed or reported.
    reports.clear();
    rig->setLatencySuspended (true);
    host.set (ids::cabPdcOffset, 1000.0f);
    rig->updateLatency();
    clock.advance (10 * (juce::uint32) Rig::pdcQuietTimeMs);
    drainMessages();
    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (rig->isPdcChangePending()) << "recomputed while suspended";
    rig->setLatencySuspended (false);
    rig->updateLatency();
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], 1075);
    setOffsets (0, 0, 0);
}

TEST_F (RigLatencyTest, OffsetWritesAreClamped)
{
    rig->setPdcOffsetSamplesAsync (Rig::cab, 60000);
    EXPECT_EQ (host.get (ids::cabPdcOffset), 50000.0f);
    rig->setPdcOffsetSamplesAsync (Rig::cab, -5);
    EXPECT_EQ (host.get (ids::cabPdcOffset), 0.0f);

    // From another thread the write reaches the message thread later.
    std::thread ([&] { rig->setPdcOffsetSamplesAsync (Rig::pedal, 12); }).join();
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return host.get (ids::pedalPdcOffset) == 12.0f; }));
    setOffsets (0, 0, 0);
}

TEST_F (RigLatencyTest, ClearingAModelResetsItsOffsetAndReportsTheNewTotal)
{
    std::vector<int> reports;
    rig->onLatencyChanged = [&] (int total) { reports.push_back (total); };
    prepare (64, fs);
    ASSERT_TRUE (loadModel (Rig::pedal, identityModel (48000.0, 17)));
    settle();
    ASSERT_EQ (rig->getLatencySamples(), 17);
    reports.clear();

    slot (Rig::pedal).clearModel();
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 0.0f);
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return rig->getLatencySamples() == 0; }));
    settle (100);
    EXPECT_EQ (rig->getLatencySamples(), 0);
    EXPECT_EQ (measuredDelay(), 0);
}

} // namespace
