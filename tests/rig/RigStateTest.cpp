// The rig's state: what getState writes, and what setState restores, clears and flags for
// full restores ("PluginState") and partial ones (any other tree), with missing, extra
// and malformed children.

#include "RigTestFixture.h"

#include "rig/EngineStateTree.h"
#include "rig/ParameterIds.h"

namespace
{

using namespace rigtest;
namespace ids = Karvo::Pelorin::ParameterIds;
namespace tree = Karvo::Pelorin::EngineStateTree;

// Loads known assets into the fixture's rig, writes its state, changes the tree where needed and
// restores it into the same rig or a second one. A restore only starts the model loads, so the
// checks come after idle().
class RigStateTest : public RigTest
{
protected:
    RigStateTest() { prepare(); }

    // A second rig on the same parameters, to restore into.
    std::unique_ptr<Rig> makeRig()
    {
        // Both rigs share host.parameters, so an offset or a `lite` value set through the host
        // applies to both. The tests release this rig themselves before it goes.
        auto other = std::make_unique<Rig> (host.parameters);
        other->prepareToPlay (64, 48000.0);
        return other;
    }

    // Runs the message loop until no load is left and returns false if that takes too long, which
    // is why the callers assert it.
    bool idle (Rig& target)
    {
        return pumpUntil ([&] { return target.isFullyLoaded(); });
    }

    // Returns an empty block when the child or its "data" is missing: a missing child is an
    // invalid tree, its property is void, and a void value has no binary data.
    static juce::MemoryBlock engineTreeOf (const juce::ValueTree& state, const char* type)
    {
        const auto* data = state.getChildWithName (type).getProperty ("data").getBinaryData();
        return data != nullptr ? *data : juce::MemoryBlock();
    }

    // The state has two layers: the child's "data" property is itself a serialised tree, and the
    // model's properties sit in that tree's "Model" child.
    static juce::ValueTree modelOf (const juce::MemoryBlock& engineTree)
    {
        return juce::ValueTree::readFromData (engineTree.getData(), engineTree.getSize()).getChildWithName ("Model");
    }

    // The three models differ in rate or delay and the two responses in content, so an asset
    // restored into the wrong slot fails a comparison.
    const juce::MemoryBlock ampBytes = identityModel (48000.0, 5);
    const juce::MemoryBlock pedalBytes = identityModel (44100.0, 0);
    const juce::MemoryBlock cabBytes = identityModel (48000.0, 0);
    const juce::MemoryBlock pedalResponse = wavBytes ({ 0.5f, 0.25f, -0.125f });
    const juce::MemoryBlock cabResponse = unitImpulseResponse (3);

    void loadEverything()
    {
        ASSERT_TRUE (loadModel (Rig::amp, ampBytes, "Amp"));
        ASSERT_TRUE (loadModel (Rig::pedal, pedalBytes, "Pedal"));
        ASSERT_TRUE (loadModel (Rig::cab, cabBytes, "Cab"));
        // One response has a path and the other none, which covers both forms. The audio comes
        // from the bytes passed in, and the path is only carried along.
        ASSERT_TRUE (rig->getPedalImpulseAccess().loadImpulseResponseData (pedalResponse, "Pedal IR", juce::File ("/irs/pedal.wav")).success);
        ASSERT_TRUE (rig->getCabImpulseAccess().loadImpulseResponseData (cabResponse, "Cab IR", {}).success);
        ASSERT_TRUE (idle (*rig));
        settle();
    }
};

TEST_F (RigStateTest, AnEmptyRigWritesOnlyTheTunerReference)
{
    juce::ValueTree state ("PluginState");
    rig->getState (state);
    ASSERT_EQ (state.getNumChildren(), 1);
    EXPECT_TRUE (state.getChild (0).hasType ("KarvoTuner"));
    EXPECT_EQ ((double) state.getChild (0).getProperty ("a4ReferenceHz"), 440.0);
}

TEST_F (RigStateTest, WriteThenRestoreReproducesEveryAssetAndTheTunerReference)
{
    loadEverything();
    // Not the 440 a new rig starts with, so finding 445 later proves that it came from the state.
    rig->getTuner().setReferenceHz (445.0);

    juce::ValueTree state ("PluginState");
    rig->getState (state);

    // Through XML and back, as the host state goes.
    const auto xml = state.createXml();
    ASSERT_NE (xml, nullptr);
    const auto reread = juce::ValueTree::fromXml (*xml);

    auto restored = makeRig();
    restored->setState (reread, true, true);
    ASSERT_TRUE (idle (*restored));
    settle();

    const std::pair<Rig::ModelSlot, const juce::MemoryBlock*> models[] = {
        { Rig::amp, &ampBytes }, { Rig::pedal, &pedalBytes }, { Rig::cab, &cabBytes }
    };

    for (const auto& [which, bytes] : models)
    {
        auto& access = restored->getModelAccess (which);
        EXPECT_TRUE (access.hasModel());
        EXPECT_EQ (access.getCurrentModel().data, *bytes);
        EXPECT_EQ (access.getCurrentModel().name, slot (which).getCurrentModel().name);
        EXPECT_TRUE (access.wasRestoredFromState());
    }

    const auto pedalIr = restored->getPedalImpulseAccess().getCurrentImpulseResponse();
    EXPECT_EQ (pedalIr.bytes, pedalResponse);
    EXPECT_EQ (pedalIr.name, "Pedal IR");
    EXPECT_EQ (pedalIr.path, juce::File ("/irs/pedal.wav").getFullPathName());
    EXPECT_EQ (restored->getCabImpulseAccess().getCurrentImpulseResponse().bytes, cabResponse);
    EXPECT_TRUE (restored->getPedalImpulseAccess().wasRestoredFromState());
    EXPECT_TRUE (restored->getCabImpulseAccess().wasRestoredFromState());
    EXPECT_EQ (restored->getTuner().getReferenceHz(), 445.0);
    EXPECT_FALSE (restored->hasLoadFailure());

    // The restored rig plays what the original plays.
    EXPECT_EQ (restored->getLatencySamples(), rig->getLatencySamples());

    // A later load of a slot ends its restored state.
    restored->getModelAccess (Rig::cab).loadModelData (cabBytes, "again", -2.0);
    // Read before any message is pumped: the mark goes when the new load is asked for, not when it
    // finishes.
    EXPECT_FALSE (restored->getModelAccess (Rig::cab).wasRestoredFromState());
    ASSERT_TRUE (idle (*restored));
    restored->releaseResources();
}

TEST_F (RigStateTest, AFullRestoreClearsWhatItDoesNotNameOrCannotRead)
{
    loadEverything();
    // Belongs to the slot whose child is removed below, so the return to 0 shows that clearing a
    // slot resets its offset too.
    host.set (ids::pedalPdcOffset, 20.0f);

    juce::ValueTree state ("PluginState");
    rig->getState (state);

    // Pedal model missing; cab model's data not an engine tree; amp child extra and
    // unknown ones around; cab response undecodable; pedal response kept.
    state.removeChild (state.getChildWithName ("extdsp_PedalNeuralAmpLoader"), nullptr);
    // A child that is present but unreadable ends like a missing one, with an empty slot. The
    // state's earlier cab model must not survive it.
    state.getChildWithName ("extdsp_CabNeuralAmpLoader").setProperty ("data", juce::var (juce::MemoryBlock ("garbage", 7)), nullptr);
    state.getChildWithName ("CabImpulseLoader").setProperty ("data", juce::var (juce::MemoryBlock ("not audio at all", 16)), nullptr);
    state.appendChild (juce::ValueTree ("SomethingElse"), nullptr);
    state.appendChild (juce::ValueTree ("extdsp_Unknown"), nullptr);

    rig->setState (state, true, false);
    ASSERT_TRUE (idle (*rig));
    settle (100);

    EXPECT_TRUE (slot (Rig::amp).hasModel());
    EXPECT_TRUE (slot (Rig::amp).wasRestoredFromState());
    EXPECT_FALSE (slot (Rig::pedal).hasModel());
    EXPECT_FALSE (slot (Rig::pedal).wasRestoredFromState());
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 0.0f);
    EXPECT_FALSE (slot (Rig::cab).hasModel());
    EXPECT_FALSE (slot (Rig::cab).wasRestoredFromState());

    EXPECT_TRUE (rig->getPedalImpulseAccess().hasImpulseResponse());
    EXPECT_TRUE (rig->getPedalImpulseAccess().wasRestoredFromState());
    EXPECT_FALSE (rig->getCabImpulseAccess().hasImpulseResponse());
    EXPECT_FALSE (rig->getCabImpulseAccess().wasRestoredFromState());
    // The unreadable children count as failures. A child that is merely absent does not, as the
    // empty tree below shows.
    EXPECT_TRUE (rig->hasLoadFailure());

    // The failure lasts until the next restore; a tree without any child clears the rest.
    rig->setState (juce::ValueTree ("PluginState"), true, false);
    ASSERT_TRUE (idle (*rig));
    settle (100);
    EXPECT_FALSE (rig->hasLoadFailure());
    EXPECT_FALSE (slot (Rig::amp).hasModel());
    EXPECT_FALSE (rig->getPedalImpulseAccess().hasImpulseResponse());
}

TEST_F (RigStateTest, APartialRestoreLeavesTheSlotsItDoesNotName)
{
    loadEverything();
    juce::ValueTree full ("PluginState");
    rig->getState (full);

    // Only the cab model and a broken cab response, in a tree of another type.
    juce::ValueTree partial ("Preset");
    // A ValueTree node can have only one parent, so the child is copied instead of being taken
    // from full.
    partial.appendChild (full.getChildWithName ("extdsp_CabNeuralAmpLoader").createCopy(), nullptr);
    juce::ValueTree brokenResponse ("CabImpulseLoader");
    brokenResponse.setProperty ("data", juce::var (juce::MemoryBlock ("xx", 2)), nullptr);
    partial.appendChild (brokenResponse, nullptr);

    rig->setState (partial, true, false);
    ASSERT_TRUE (idle (*rig));
    settle (100);

    EXPECT_TRUE (slot (Rig::cab).wasRestoredFromState());
    for (auto which : { Rig::amp, Rig::pedal })
    {
        EXPECT_TRUE (slot (which).hasModel());
        EXPECT_FALSE (slot (which).wasRestoredFromState());
    }

    EXPECT_EQ (slot (Rig::amp).getCurrentModel().data, ampBytes);
    // In a partial restore an undecodable response leaves the earlier one in place and raises no
    // failure, where a full restore clears the slot and reports one.
    EXPECT_EQ (rig->getCabImpulseAccess().getCurrentImpulseResponse().bytes, cabResponse);
    EXPECT_TRUE (rig->getPedalImpulseAccess().hasImpulseResponse());
    EXPECT_FALSE (rig->hasLoadFailure());

    // An invalid tree restores nothing and still reads the tuner (which finds nothing).
    rig->setState ({}, true, true);
    settle();
    EXPECT_TRUE (slot (Rig::amp).hasModel());
    // With no reference in the tree the tuner stands at 440.
    EXPECT_EQ (rig->getTuner().getReferenceHz(), 440.0);
}

TEST_F (RigStateTest, SlimmableSizesFollowTheLiteParameterInTheState)
{
    const auto slimmable = catalogueModel ("slimmable_wavenet");
    // `lite` acts as a switch and not as the size itself: 0.7 is written as size 1.0, and 0.2
    // further down as 0.0.
    host.set (ids::lite, 0.7f);
    ASSERT_TRUE (loadModel (Rig::amp, slimmable, "slim", -1.0));
    ASSERT_TRUE (loadModel (Rig::cab, identityModel(), "plain", -2.0));
    settle();

    juce::ValueTree high ("PluginState");
    rig->getState (high);
    auto ampModel = modelOf (engineTreeOf (high, "extdsp_NeuralAmpLoader"));
    EXPECT_EQ ((double) ampModel.getProperty ("slimmableSize"), 1.0);
    EXPECT_TRUE ((bool) ampModel.getProperty ("usesLiteParameter"));
    EXPECT_FALSE (ampModel.hasProperty ("autoPdcEstimate")); // written from the engine, not a pending load
    auto cabModel = modelOf (engineTreeOf (high, "extdsp_CabNeuralAmpLoader"));
    // A model loaded without a size still gets 1.0 in the tree; the false "usesLiteParameter" is
    // what keeps it from following `lite`.
    EXPECT_EQ ((double) cabModel.getProperty ("slimmableSize"), 1.0);
    EXPECT_FALSE ((bool) cabModel.getProperty ("usesLiteParameter"));

    host.set (ids::lite, 0.2f);
    // Changing `lite` makes the amp slot load again, so the state is written only after that load
    // has ended.
    ASSERT_TRUE (idle (*rig));
    juce::ValueTree low ("PluginState");
    rig->getState (low);
    EXPECT_EQ ((double) modelOf (engineTreeOf (low, "extdsp_NeuralAmpLoader")).getProperty ("slimmableSize"), 0.0);

    // Restored while `lite` asks for full size: the slot follows it; the plain model
    // gets no size.
    host.set (ids::lite, 0.9f);
    auto restored = makeRig();
    restored->setState (low, true, false);
    ASSERT_TRUE (idle (*restored));
    EXPECT_EQ (restored->getModelAccess (Rig::amp).getSlimmableSizePercent(), 100.0f);
    EXPECT_EQ (restored->getModelAccess (Rig::cab).getSlimmableSizePercent(), 0.0f);
    restored->releaseResources();
    host.set (ids::lite, 0.0f);
}

TEST_F (RigStateTest, ARestoredAmpReportsItsLatencyOnceAndPedalAndCabDoNot)
{
    ASSERT_TRUE (loadModel (Rig::amp, identityModel (48000.0, 12), "Amp"));
    ASSERT_TRUE (loadModel (Rig::pedal, identityModel(), "Pedal"));
    settle();
    juce::ValueTree state ("PluginState");
    rig->getState (state);
    // The parameters are shared with the second rig, so the offset left by the load above is set
    // back before the restore.
    host.set (ids::ampPdcOffset, 0.0f);

    auto restored = makeRig();
    std::vector<int> reports;
    restored->onLatencyChanged = [&] (int total) { reports.push_back (total); };

    juce::ValueTree pedalOnly ("Preset");
    // Restored on its own first, so that a report caused by the pedal cannot be mistaken for the
    // amp's.
    pedalOnly.appendChild (state.getChildWithName ("extdsp_PedalNeuralAmpLoader").createCopy(), nullptr);
    restored->setState (pedalOnly, true, false);
    ASSERT_TRUE (idle (*restored));
    settle (100);
    EXPECT_TRUE (reports.empty());

    juce::ValueTree ampOnly ("Preset");
    ampOnly.appendChild (state.getChildWithName ("extdsp_NeuralAmpLoader").createCopy(), nullptr);
    restored->setState (ampOnly, true, false);
    ASSERT_TRUE (idle (*restored));
    settle (100);
    ASSERT_EQ (reports.size(), 1u);
    // The amp model's delay of 12 samples at the rig's own rate, with no resampling to add to it.
    EXPECT_EQ (reports[0], 12);
    restored->releaseResources();
}

TEST_F (RigStateTest, EngineTreeHelpersRefuseWhatIsNotATree)
{
    EXPECT_TRUE (tree::writeEngineState ({}, "x", false, -1.0).isEmpty());
    // The third argument comes back through readUsesLiteParameter. The "autoPdcEstimate" mark is
    // set although no argument asks for it.
    const auto written = tree::writeEngineState (identityModel(), "x", true, 0.5);
    EXPECT_TRUE (tree::stateHasModelData (written.getData(), written.getSize()));
    EXPECT_TRUE (tree::readUsesLiteParameter (written.getData(), written.getSize()));
    EXPECT_TRUE (tree::readAutoPdcEstimate (written.getData(), written.getSize()));

    // Junk, and the written tree cut short before its last byte (the model's bytes whole).
    const juce::MemoryBlock junk ("junk", 4);
    // One missing byte is enough for refusal, so the helpers have to notice an incomplete tree and
    // not just look for the model in it.
    const juce::MemoryBlock cut (written.getData(), written.getSize() - 1);

    for (const auto& refused : { junk, cut })
    {
        // Refusal is quiet: the writing helper returns an empty block and the reading ones false,
        // so callers have to test for these.
        EXPECT_TRUE (tree::augmentEngineState (refused.getData(), refused.getSize(), true, 1.0).isEmpty());
        EXPECT_FALSE (tree::stateHasModelData (refused.getData(), refused.getSize()));
        EXPECT_FALSE (tree::readUsesLiteParameter (refused.getData(), refused.getSize()));
        EXPECT_FALSE (tree::readAutoPdcEstimate (refused.getData(), refused.getSize()));
    }

    juce::MemoryBlock withoutModel;
    {
        juce::MemoryOutputStream stream (withoutModel, false);
        juce::ValueTree ("extdsp_NeuralAmpLoader").writeToStream (stream);
    }
    // This tree reads correctly but has no "Model" child, so being well formed is not enough to be
    // accepted.
    EXPECT_TRUE (tree::augmentEngineState (withoutModel.getData(), withoutModel.getSize(), true, 1.0).isEmpty());
    EXPECT_FALSE (tree::stateHasModelData (withoutModel.getData(), withoutModel.getSize()));
}

} // namespace
