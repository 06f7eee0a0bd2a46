// The host releases and prepares again (a rate or block-size change) around model loads:
// whatever is installed plays at the rate and block size prepared last, and a load the
// release interrupts completes at the new rate or fails with the alert.

#include "PluginTestFixture.h"

#include <algorithm>

namespace
{
using namespace plugintest;

// A 44.1 kHz model that delays by 20 of its own samples.
juce::MemoryBlock slowRateModel()
{
    return loadertest::bytesOf (loadertest::identityLikeModel (44100.0, 20));
}

// Where an impulse comes out of the processor, in host samples.
size_t impulsePeakIndex (PluginProcessor& processor, int size)
{
    std::vector<double> input (20000, 0.0);
    input[4000] = 0.5;
    const auto out = renderThrough (processor, input, size);
    size_t best = 0;

    for (size_t i = 1; i < out.size(); ++i)
        if (std::abs (out[i]) > std::abs (out[best]))
            best = i;

    return best;
}

class HostPreparation : public PluginTest
{
protected:
    ~HostPreparation() override { Karvo::Pelorin::SoundLoadFailedAlert::setDisplayQueryForTesting (nullptr); }

    // The peak position of the model in a processor prepared at (rate, size) from the start.
    size_t referencePeak (double rate, int size)
    {
        auto reference = std::make_unique<PluginProcessor>();
        reference->prepareToPlay (rate, size);
        auto* previous = processor.release();
        processor.reset (reference.release());
        EXPECT_TRUE (loadDirectly (Rig::amp, slowRateModel()));
        const auto peak = impulsePeakIndex (*processor, size);
        processor.reset (previous);
        return peak;
    }
};

TEST_F (HostPreparation, aModelRequestedWhileStoppedPlaysAtTheRateAndBlockSizePreparedLast)
{
    constexpr double newRate = 96000.0;
    constexpr int newSize = 256;
    const auto expectedPeak = referencePeak (newRate, newSize);

    prepare();
    runAudio();
    processor->releaseResources();

    adapter (Rig::amp).loadModelData (slowRateModel(), "slow", Access::notSlimmable);
    ASSERT_TRUE (pumpUntil ([&] { return isIdle() && modelIn (activeRig(), Rig::amp) == slowRateModel() && activeRig().isFullyLoaded(); }));

    prepare (newSize, newRate);
    EXPECT_EQ (impulsePeakIndex (*processor, newSize), expectedPeak);
    EXPECT_TRUE (alerts.empty());
}

TEST_F (HostPreparation, aModelBuiltBetweenAReleaseAndAPreparePlaysAtTheSettingsPreparedLast)
{
    struct Settings
    {
        const char* label;
        double rate;
        int size;
    };

    const Settings cases[] = { { "prepared again at 96 kHz", 96000.0, 64 }, { "blocks grown to 2048", sampleRate, 2048 } };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.label);

        // A sine, and what a processor prepared at these settings from the start makes of it.
        std::vector<double> sine ((size_t) (24 * row.size + 4096));
        for (size_t n = 0; n < sine.size(); ++n)
            sine[n] = 0.4 * std::sin (rigtest::twoPi * 220.0 * (double) n / row.rate);

        makeProcessor (plugintest::ordinaryThreads (1));
        prepare (row.size, row.rate);
        ASSERT_TRUE (loadDirectly (Rig::amp, slowRateModel()));
        ASSERT_TRUE (waitUntilLatencyReported());
        const int expectedLatency = processor->getLatencySamples();
        EXPECT_GT (expectedLatency, 0);
        const auto expected = renderThrough (*processor, sine, row.size);

        makeProcessor (plugintest::ordinaryThreads (1));
        prepare();
        runAudio();
        processor->releaseResources();

        // The playing rig's loader builds the model for the settings of before the release,
        // and the host prepares again before it is installed.
        juce::WaitableEvent built { true }, letGo { true };
        activeRig().setModelBuiltFunctionForTesting (Rig::amp, [&] {
            built.signal();
            letGo.wait (10000);
        });
        adapter (Rig::amp).loadModelData (slowRateModel(), "slow", Access::notSlimmable);
        ASSERT_TRUE (pumpUntil ([&] { return built.wait (0); }));
        prepare (row.size, row.rate);
        letGo.signal();
        ASSERT_TRUE (pumpUntil ([&] { return isIdle() && modelIn (activeRig(), Rig::amp) == slowRateModel() && activeRig().isFullyLoaded(); }));
        activeRig().setModelBuiltFunctionForTesting (Rig::amp, nullptr);
        ASSERT_TRUE (waitUntilLatencyReported()); // the offset's report waits for 150 ms of quiet

        EXPECT_EQ (processor->getLatencySamples(), expectedLatency);

        // Past its latency, every sample of the sine comes out, as from the processor that was
        // prepared so from the start.
        const auto out = renderThrough (*processor, sine, row.size);
        ASSERT_EQ (out.size(), sine.size());
        const auto silent = std::count (out.begin() + expectedLatency + 16, out.end(), 0.0);
        EXPECT_EQ (silent, 0) << "of " << out.size() << " samples";

        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_NEAR (out[n], expected[n], 1.0e-6) << "sample " << n;
        EXPECT_TRUE (alerts.empty());
    }
}

TEST_F (HostPreparation, aChangeThatAReleaseCutsShortIsToldOnceAndTheNextChangeRuns)
{
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
    runAudio();

    adapter (Rig::amp).loadModelData (delayModel (20), "new amp", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    ASSERT_TRUE (processor->isTransitionActive());

    processor->releaseResources();
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts.empty(); }));
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sound Load Failed");

    prepare (128, 96000.0);
    runAudio();
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), delayModel (0)) << "the previous sound plays on";

    adapter (Rig::amp).loadModelData (delayModel (7), "later amp", Access::notSlimmable);
    ASSERT_TRUE (settle());
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), delayModel (7));
    EXPECT_EQ (alerts.size(), 1u);
}

TEST_F (HostPreparation, aChangeThatAReleaseCutsShortInTheOtherRigIsNotTakenUpByTheNextPrepare)
{
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
    runAudio();

    // The change has been applied to the other rig, whose loader is on it at the release.
    juce::WaitableEvent started { true }, letGo { true };
    inactiveRig().setModelLoadStartFunctionForTesting (Rig::amp, [&] (const juce::File&) {
        started.signal();
        letGo.wait (10000);
    });
    adapter (Rig::amp).loadModelData (delayModel (20), "new amp", Access::notSlimmable);
    ASSERT_TRUE (stepUntil ([&] { return processor->getTransitionPhase() == 3 && started.wait (0); }));

    processor->releaseResources();
    letGo.signal();
    inactiveRig().setModelLoadStartFunctionForTesting (Rig::amp, nullptr);
    // The let-go load has ended, and whatever it posted has run.
    ASSERT_TRUE (pumpUntil ([&] { return ! alerts.empty() && inactiveRig().isFullyLoaded(); }));
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    ASSERT_EQ (alerts.size(), 1u);

    prepare();
    runAudio();
    ASSERT_TRUE (settle());
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), delayModel (0));
    EXPECT_NE (modelIn (inactiveRig(), Rig::amp), delayModel (20)) << "the dropped change loads nowhere";
    EXPECT_TRUE (inactiveRig().isFullyLoaded());
}

TEST_F (HostPreparation, withoutADisplayAFailureWaitsForTheWindowAndNothingElseChanges)
{
    bool displayExists = false;
    Karvo::Pelorin::SoundLoadFailedAlert::setDisplayQueryForTesting ([&] { return displayExists; });

    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (0)));
    runAudio();
    adapter (Rig::amp).loadModelData (juce::MemoryBlock ("not a model", 11), "broken", Access::notSlimmable);
    ASSERT_TRUE (settle());
    EXPECT_TRUE (alerts.empty());
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), delayModel (0));

    // A window opened on a display shows the failure once.
    displayExists = true;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sound Load Failed");
    editor.reset();

    std::unique_ptr<juce::AudioProcessorEditor> again (processor->createEditor());
    EXPECT_EQ (alerts.size(), 1u);
}

} // namespace
