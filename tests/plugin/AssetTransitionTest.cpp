// Asset changes through the switchable adapters: applied to the rig that is not playing,
// cross-faded in with the latencies aligned, merged, withdrawn or deferred when they meet
// a running transition, rolled back with the alert when they fail, and applied directly
// while no audio has run. The host hears the new latency once, when the fade has ended.

#include "PluginTestFixture.h"

#include "models/Catalogue.h"
#include "rig/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

namespace plugintest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;

class AssetTransition : public PluginTest
{
protected:
    // Prepared, with the amp model `delay` loaded into rig A before audio, and audio run.
    void startWithAmpModel (int delay)
    {
        prepare();
        ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (delay)));
        ASSERT_EQ (processor->getActiveRigIndex(), 0);
        runAudio();
        latencyWatcher.values.clear();
        output.clear();
        blocks.clear();
    }

    // The first block of the last cross-fade, and the block it finished in.
    std::pair<size_t, size_t> lastCrossfadeSpan() const
    {
        size_t last = blocks.size(), first = blocks.size();

        for (size_t n = blocks.size(); n-- > 0;)
            if (blocks[n].crossfadeRunning)
            {
                if (last == blocks.size())
                    last = n;

                first = n;
            }
            else if (last != blocks.size())
                break;

        return { first, last };
    }
};

struct FadeCase
{
    const char* name;
    int sourceDelay, targetDelay;
    // Blocks expected in states 2 (easing the source into the delay), 3 (cross-fading)
    // and 4 (easing the delay out of the target): 2400 samples each, in 64-sample blocks.
    bool delaysSource, removesTargetDelay;
};

TEST_F (AssetTransition, aLoadAfterAudioFadesInTheOtherRigWithAlignedLatency)
{
    const FadeCase cases[] = {
        { "equal latencies: one fade", 0, 0, false, false },
        { "later target: ease the source into the delay, then fade", 0, 300, true, false },
        { "later source: fade to the delayed target, then ease the delay out", 300, 0, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeProcessor (plugintest::ordinaryThreads (1));
        startWithAmpModel (c.sourceDelay);
        const auto sourceBytes = delayModel (c.sourceDelay);
        const auto targetBytes = delayModel (c.targetDelay);
        const int sourceLatency = rig (0).getLatencySamples();

        adapter (Rig::amp).loadModelData (targetBytes, "new amp", Access::notSlimmable);
        EXPECT_TRUE (adapter (Rig::amp).isLoading());
        ASSERT_TRUE (stepUntil ([&] { return processor->isCrossfadeRunning(); }));

        // Loaded into rig B; rig A played on untouched.
        EXPECT_EQ (modelIn (rig (0), Rig::amp), sourceBytes);
        EXPECT_EQ (modelIn (rig (1), Rig::amp), targetBytes);
        EXPECT_EQ (adapter (Rig::amp).getTarget(), &rig (1).getModelAccess (Rig::amp));

        ASSERT_TRUE (settle());
        EXPECT_EQ (processor->getActiveRigIndex(), 1);
        EXPECT_EQ (crossfadeCount(), 1);

        const auto fades = fadeBlocksByState();
        const int fadeBlocks = 2400 / blockSize;
        EXPECT_NEAR (fades[0], c.delaysSource ? fadeBlocks : 0, 1);
        EXPECT_NEAR (fades[1], fadeBlocks, 1);
        EXPECT_NEAR (fades[2], c.removesTargetDelay ? fadeBlocks : 0, 1);

        // The host kept the old latency through loading and fading and got the new one
        // once, after the fade.
        const auto [first, last] = lastCrossfadeSpan();

        for (size_t n = 0; n <= last; ++n)
            ASSERT_EQ (blocks[n].hostLatency, sourceLatency) << "block " << n;

        const int targetLatency = rig (1).getLatencySamples();

        if (targetLatency != sourceLatency)
            EXPECT_EQ (latencyWatcher.values, std::vector<int> ({ targetLatency }));
        else
            EXPECT_TRUE (latencyWatcher.values.empty());

        // No click anywhere: a 110 Hz sine at 0.4 moves by at most about 0.006 per sample.
        EXPECT_LT (largestOutputStep(), 0.012);
        (void) first;
    }
}

TEST_F (AssetTransition, twoLoadsPostedBeforeTheMessageThreadRunsMakeOneTransition)
{
    startWithAmpModel (0);
    const auto amp = delayModel (100), cab = delayModel (40);

    adapter (Rig::amp).loadModelData (amp, "amp", Access::notSlimmable);
    adapter (Rig::cab).loadModelData (cab, "cab", Access::notSlimmable);
    ASSERT_TRUE (settle());

    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), amp);
    EXPECT_EQ (modelIn (activeRig(), Rig::cab), cab);
    EXPECT_EQ (latencyWatcher.values, std::vector<int> ({ activeRig().getLatencySamples() }));
    EXPECT_EQ (activeRig().getLatencySamples(), 140);
}

TEST_F (AssetTransition, aSecondLoadMergesIntoAWaitingTransitionAndKeepsItsRollbackPoint)
{
    startWithAmpModel (0);
    const auto before = savedState();

    // The first change: rig B starts as a copy of rig A (phase 2).
    adapter (Rig::pedal).loadModelData (delayModel (10), "pedal", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    ASSERT_TRUE (processor->isTransitionActive());
    EXPECT_EQ (processor->getTransitionPhase(), 2);
    const auto firstId = processor->getCurrentTransitionId();

    // A user edit while the first change loads.
    setParameter (ids::out, -6.0f);

    // The second merges: a new id, and it fails to load, so the rollback must return to
    // the state before the first, with the user's edits from before and after the merge.
    adapter (Rig::cab).loadModelData (juce::MemoryBlock ("not a model", 11), "broken", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    EXPECT_NE (processor->getCurrentTransitionId(), firstId);
    EXPECT_TRUE (processor->getTransitionPhase() == 2 || processor->getTransitionPhase() == 3);
    setParameter (ids::mix, 60.0f);
    setParameter (ids::ampPdcOffset, 500.0f);

    ASSERT_TRUE (settle());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sound Load Failed");
    EXPECT_EQ (alerts[0].message,
               juce::String (juce::CharPointer_UTF8 ("Couldn\xe2\x80\x99t load the requested sound. The previous sound is still playing.")));

    // The playing rig never changed; the tiles show it again; nothing reached the host.
    EXPECT_EQ (processor->getActiveRigIndex(), 0);
    EXPECT_EQ (crossfadeCount(), 0);
    EXPECT_FALSE (activeRig().getModelAccess (Rig::pedal).hasModel());
    EXPECT_EQ (adapter (Rig::pedal).getTarget(), &rig (0).getModelAccess (Rig::pedal));
    EXPECT_FALSE (adapter (Rig::cab).isLoading());
    EXPECT_TRUE (latencyWatcher.values.empty());

    // The edits made meanwhile survive, the offset (part of the assets) does not.
    EXPECT_FLOAT_EQ (parameterValue (ids::out), -6.0f);
    EXPECT_FLOAT_EQ (parameterValue (ids::mix), 60.0f);
    EXPECT_FLOAT_EQ (parameterValue (ids::ampPdcOffset), savedParameter (before, ids::ampPdcOffset));
    EXPECT_EQ (savedModelBytes (savedState(), "extdsp_PedalNeuralAmpLoader").getSize(), 0u);
}

TEST_F (AssetTransition, aLoadDuringPrimingWithdrawsTheFadeAndFadesInBothChanges)
{
    startWithAmpModel (0);
    const auto amp = delayModel (20), pedal = delayModel (5);

    adapter (Rig::amp).loadModelData (amp, "amp", Access::notSlimmable);
    ASSERT_TRUE (stepUntil ([&] { return processor->isCrossfadeRunning(); }));
    ASSERT_EQ (processor->getCrossfader().getState(), State::priming);

    adapter (Rig::pedal).loadModelData (pedal, "pedal", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    EXPECT_FALSE (processor->isCrossfadeRunning());
    EXPECT_TRUE (processor->isTransitionActive());
    EXPECT_EQ (processor->getCrossfader().getState(), State::idle);

    ASSERT_TRUE (settle());
    EXPECT_EQ (processor->getActiveRigIndex(), 1);
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), amp);
    EXPECT_EQ (modelIn (activeRig(), Rig::pedal), pedal);
    EXPECT_EQ (latencyWatcher.values.size(), 1u);
    EXPECT_LT (largestOutputStep(), 0.012);
}

TEST_F (AssetTransition, aLoadDuringABegunFadeWaitsForItsEndAndANewerOneReplacesIt)
{
    startWithAmpModel (0);
    const auto amp = delayModel (30), pedal = delayModel (6), cab = delayModel (9);

    adapter (Rig::amp).loadModelData (amp, "amp", Access::notSlimmable);
    ASSERT_TRUE (stepUntil ([&] { return processor->getCrossfader().hasFadeBegun(); }));

    adapter (Rig::pedal).loadModelData (pedal, "pedal", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    EXPECT_TRUE (processor->isCrossfadeRunning());
    EXPECT_TRUE (processor->hasDeferredAssetChange());

    adapter (Rig::cab).loadModelData (cab, "cab", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();

    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 2);
    EXPECT_EQ (processor->getActiveRigIndex(), 0);
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), amp);
    EXPECT_FALSE (activeRig().getModelAccess (Rig::pedal).hasModel());
    EXPECT_EQ (modelIn (activeRig(), Rig::cab), cab);
    EXPECT_LT (largestOutputStep(), 0.012);
}

TEST_F (AssetTransition, aPreparationDuringAnArmedFadeKeepsTheNewRigAndLaterChangesStillRun)
{
    struct Case
    {
        const char* name;
        bool fadeBegun, releasedFirst;
    };

    const Case cases[] = {
        { "prepared again while priming", false, false },
        { "prepared again while fading", true, false },
        { "released and prepared while fading", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeProcessor (plugintest::ordinaryThreads (1));
        startWithAmpModel (0);
        const auto amp = delayModel (20), cab = delayModel (7);

        adapter (Rig::amp).loadModelData (amp, "amp", Access::notSlimmable);
        ASSERT_TRUE (stepUntil ([&] {
            return processor->isCrossfadeRunning() && processor->getCrossfader().hasFadeBegun() == c.fadeBegun;
        }));

        if (c.releasedFirst)
            processor->releaseResources();

        prepare();
        EXPECT_TRUE (isIdle());
        EXPECT_FALSE (processor->getCrossfader().isActive());
        EXPECT_EQ (processor->getActiveRigIndex(), 1);
        EXPECT_EQ (modelIn (activeRig(), Rig::amp), amp);
        EXPECT_EQ (adapter (Rig::amp).getTarget(), &rig (1).getModelAccess (Rig::amp));
        EXPECT_EQ (processor->getLatencySamples(), 20);

        // The machine is free for the next change.
        adapter (Rig::cab).loadModelData (cab, "cab", Access::notSlimmable);
        ASSERT_TRUE (settle());
        EXPECT_EQ (processor->getActiveRigIndex(), 0);
        EXPECT_EQ (modelIn (activeRig(), Rig::amp), amp);
        EXPECT_EQ (modelIn (activeRig(), Rig::cab), cab);
        EXPECT_EQ (processor->getLatencySamples(), 27);
    }
}

TEST_F (AssetTransition, impulseResponsesAreCheckedAgainstThePlayingRigBeforeAnythingIsQueued)
{
    startWithAmpModel (0);

    const auto refused = processor->getCabImpulseAccess().loadImpulseResponseData (juce::MemoryBlock ("noise", 5), "bad", {});
    EXPECT_FALSE (refused.success);
    EXPECT_EQ (refused.message, "The impulse response data could not be decoded.");

    // A response of no frames would empty the slot once loaded: it is refused up front.
    juce::MemoryBlock noFrames;
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (noFrames, false), sampleRate, 1, 24, {}, 0));
    }
    const auto empty = processor->getCabImpulseAccess().loadImpulseResponseData (noFrames, "empty", {});
    EXPECT_FALSE (empty.success);
    EXPECT_EQ (empty.message, "The impulse response data could not be decoded.");
    runAudio (20);
    EXPECT_EQ (crossfadeCount(), 0);
    EXPECT_TRUE (isIdle());
    EXPECT_TRUE (alerts.empty());

    const auto accepted = processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav (3), "ir", {});
    EXPECT_TRUE (accepted.success);
    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_TRUE (activeRig().getCabImpulseAccess().hasImpulseResponse());
    EXPECT_FALSE (inactiveRig().getCabImpulseAccess().hasImpulseResponse());
}

TEST_F (AssetTransition, beforeAudioHasRunChangesGoToThePlayingRig)
{
    // Not prepared, then prepared without a block: no transition either time.
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (12)));
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::cab, delayModel (4)));

    EXPECT_EQ (processor->getActiveRigIndex(), 0);
    EXPECT_EQ (processor->getCurrentTransitionId(), 0u);
    EXPECT_FALSE (rig (1).getModelAccess (Rig::amp).hasModel());
    EXPECT_FALSE (adapter (Rig::amp).isLoading());

    // `lite` before audio reloads the playing rig's slots directly.
    setParameter (ids::lite, 1.0f);
    drainMessages();
    EXPECT_TRUE (isIdle());
    EXPECT_EQ (processor->getCurrentTransitionId(), 0u);
}

TEST_F (AssetTransition, aLiteChangeAfterAudioRebuildsTheSlimmableModelInTheOtherRig)
{
    prepare();
    const auto slimmable = loadertest::bytesOf (testmodels::catalogueEntry ("slimmable_wavenet").model);
    adapter (Rig::amp).loadModelData (slimmable, "slim", Access::sizeFromLiteParameter);
    ASSERT_TRUE (pumpUntil ([&] { return isIdle() && activeRig().getModelAccess (Rig::amp).hasModel() && activeRig().isFullyLoaded(); }));
    EXPECT_FLOAT_EQ (activeRig().getModelAccess (Rig::amp).getSlimmableSizePercent(), 0.0f);
    runAudio();

    setParameter (ids::lite, 1.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->getTransitionPhase(), 1);

    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_EQ (processor->getActiveRigIndex(), 1);
    EXPECT_FLOAT_EQ (activeRig().getModelAccess (Rig::amp).getSlimmableSizePercent(), 100.0f);
}

// Host automation changes `lite` on the audio thread, which posts nothing: the message
// thread picks the change up by itself.
TEST_F (AssetTransition, aLiteChangeFromTheAudioThreadStillRebuildsTheSlimmableModel)
{
    prepare();
    const auto slimmable = loadertest::bytesOf (testmodels::catalogueEntry ("slimmable_wavenet").model);
    adapter (Rig::amp).loadModelData (slimmable, "slim", Access::sizeFromLiteParameter);
    ASSERT_TRUE (pumpUntil ([&] { return isIdle() && activeRig().getModelAccess (Rig::amp).hasModel() && activeRig().isFullyLoaded(); }));
    runAudio();

    std::thread audioThread ([this] { setParameter (ids::lite, 1.0f); });
    audioThread.join();

    ASSERT_TRUE (pumpUntil ([&] { return processor->isTransitionActive(); }));
    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_EQ (processor->getActiveRigIndex(), 1);
    EXPECT_FLOAT_EQ (activeRig().getModelAccess (Rig::amp).getSlimmableSizePercent(), 100.0f);
}

TEST_F (AssetTransition, aLiteChangeDuringAChangeFollowsItInsteadOfReplacingIt)
{
    prepare();
    const auto slimmable = loadertest::bytesOf (testmodels::catalogueEntry ("slimmable_wavenet").model);
    adapter (Rig::amp).loadModelData (slimmable, "slim", Access::sizeFromLiteParameter);
    ASSERT_TRUE (pumpUntil ([&] { return isIdle() && activeRig().getModelAccess (Rig::amp).hasModel() && activeRig().isFullyLoaded(); }));
    runAudio();

    // The pedal change waits for rig B's copy (phase 2) when `lite` moves.
    const auto pedal = delayModel (8);
    adapter (Rig::pedal).loadModelData (pedal, "pedal", Access::notSlimmable);
    processor->handleUpdateNowIfNeeded();
    ASSERT_EQ (processor->getTransitionPhase(), 2);
    setParameter (ids::lite, 1.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->getTransitionPhase(), 2);

    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 2);
    EXPECT_EQ (modelIn (activeRig(), Rig::pedal), pedal);
    EXPECT_FLOAT_EQ (activeRig().getModelAccess (Rig::amp).getSlimmableSizePercent(), 100.0f);
}

} // namespace
} // namespace plugintest
