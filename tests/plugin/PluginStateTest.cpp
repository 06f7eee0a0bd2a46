// The plug-in state: what a save holds (also in each phase of a transition), a round trip
// through the host's binary envelope, restores before and while audio runs, from the
// message thread and from others, and states from damaged projects.

#include "BinaryStateEnvelope.h"
#include "PluginTestFixture.h"
#include "tests/loader/ImpulseResponseFiles.h"

#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "rig/EngineStateTree.h"
#include "rig/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>

namespace plugintest
{
namespace
{

namespace ids = Karvo::Pelorin::ParameterIds;

// A model node of the rig's state as a saved project holds it.
juce::ValueTree modelNode (const char* type, const juce::MemoryBlock& bytes)
{
    juce::ValueTree node (type);
    node.setProperty ("data", juce::var (Karvo::Pelorin::EngineStateTree::writeEngineState (bytes, "restored", false, -1.0)), nullptr);
    return node;
}

// `state` with its node of `type` replaced by `node`.
juce::ValueTree withNode (juce::ValueTree state, const char* type, juce::ValueTree node)
{
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (type))
            state.removeChild (i, nullptr);

    state.appendChild (node, nullptr);
    return state;
}

// `state` (a "PluginState" or a bare "Parameters" tree) with one parameter value changed.
juce::ValueTree withParameter (juce::ValueTree state, const juce::String& id, float value)
{
    for (auto child : state.hasType ("Parameters") ? state : state.getChildWithName ("Parameters"))
        if (child.getProperty ("id").toString() == id)
            child.setProperty ("value", value, nullptr);

    return state;
}

juce::MemoryBlock envelopeOf (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

class PluginState : public PluginTest
{
protected:
    // Rig A holds the amp model `ampBytes`, with "out" at -3 dB; audio has run when asked.
    void startWith (const juce::MemoryBlock& ampBytes, bool runAudioFirst)
    {
        prepare();
        ASSERT_TRUE (loadDirectly (Rig::amp, ampBytes));
        setParameter (ids::out, -3.0f);

        if (runAudioFirst)
            runAudio();

        blocks.clear();
        output.clear();
    }

    bool ampHolds (const juce::MemoryBlock& bytes) { return activeRig().getModelAccess (Rig::amp).hasModel() && modelIn (activeRig(), Rig::amp) == bytes; }

    // After startWith (x, true) and a change that failed: one alert, and the playing rig
    // never changed (x in the amp slot, "out" at -3 dB).
    void expectRolledBackToTheStart()
    {
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Sound Load Failed");
        EXPECT_EQ (processor->getActiveRigIndex(), 0);
        EXPECT_EQ (crossfadeCount(), 0);
        EXPECT_TRUE (ampHolds (x));
        EXPECT_FLOAT_EQ (parameterValue (ids::out), -3.0f);
    }

    const juce::MemoryBlock x = delayModel (0), y = delayModel (25), z = delayModel (50);
};

TEST_F (PluginState, aSaveHoldsParametersAssetsBrowserAndSessionInThatOrder)
{
    ASSERT_TRUE (loadDirectly (Rig::amp, x));
    ASSERT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (impulseWav(), "cab.wav", {}).success);
    drainMessages();

    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("currentNamFileName", "amp.nam", nullptr);
    browser.setProperty ("currentIrFileName", "cab.wav", nullptr);
    processor->getBrowserSessionState().store (browser);
    processor->getPresetSessionState().loadedPresetFilePath = "/presets/Clean.pelorinpreset";

    const auto state = savedState();
    ASSERT_TRUE (state.hasType ("PluginState"));
    juce::StringArray types;

    for (const auto& child : state)
        types.add (child.getType().toString());

    EXPECT_EQ (types, juce::StringArray ({ "Parameters", "extdsp_NeuralAmpLoader", "CabImpulseLoader", "KarvoTuner",
                                           "Tone3000Browser", "PelorinPresetSession" }));

    // The preset session is saved only while a preset is recorded: a restored session node
    // without a path leaves none.
    auto restored = state.createCopy();
    restored.getChildWithName ("PelorinPresetSession").setProperty ("loadedPresetFilePath", juce::String(), nullptr);
    processor->restorePluginState (restored);
    drainMessages();
    EXPECT_TRUE (processor->getPresetSessionState().loadedPresetFilePath.isEmpty());
    EXPECT_FALSE (savedState().getChildWithName ("PelorinPresetSession").isValid());
    EXPECT_EQ (savedState().getChild (savedState().getNumChildren() - 1).getType().toString(), "Tone3000Browser");
}

TEST_F (PluginState, aSecondInstanceRestoredFromASaveSoundsExactlyLikeTheFirst)
{
    // The first instance plays with edited knobs (the post-EQ among them) before the save.
    ASSERT_TRUE (loadDirectly (Rig::amp, y));
    ASSERT_TRUE (loadDirectly (Rig::pedal, delayModel (5)));
    prepare (256);

    for (const auto& [id, value] : { std::pair { ids::in, 4.8f }, { ids::out, -4.8f }, { ids::postEqLow, 60.0f },
                                     { ids::postEqHigh, -40.0f }, { ids::mix, 85.0f }, { ids::gate, -57.6f } })
        setParameter (id, value);

    renderThrough (*processor, noiseSignal (24000, 0.3, 7), 256);
    juce::MemoryBlock project;
    processor->getStateInformation (project);

    auto reopened = std::make_unique<PluginProcessor> (plugintest::ordinaryThreads (1));
    reopened->setStateInformation (project.getData(), (int) project.getSize());
    reopened->prepareToPlay (sampleRate, 256);

    // The host restarts the first instance's audio, so that both start from rest.
    processor->releaseResources();
    prepare (256);

    const auto input = noiseSignal (48000, 0.3, 11);
    const auto first = renderThrough (*processor, input, 256);
    const auto second = renderThrough (*reopened, input, 256);
    EXPECT_GT (peakOf (first), 1.0e-3);
    ASSERT_EQ (first.size(), second.size());
    double largestDifference = 0.0;

    for (size_t n = 0; n < first.size(); ++n)
        largestDifference = std::max (largestDifference, std::abs (first[n] - second[n]));

    EXPECT_EQ (largestDifference, 0.0);

    reopened->releaseResources();
    reopened.reset();
    messagepump::pumpUntilPostedMessagesDelivered();
}

TEST_F (PluginState, aRoundTripKeepsAssetsParametersTunerAndSessionAndFiltersWhatItShould)
{
    ASSERT_TRUE (loadDirectly (Rig::amp, x));
    ASSERT_TRUE (loadDirectly (Rig::pedal, y));
    const auto wav = impulseWav (2);
    ASSERT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (wav, "cab.wav", {}).success);
    setParameter (ids::out, -3.0f);
    setParameter (ids::mix, 70.0f);
    processor->getTuner().setReferenceHz (445.0);

    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("currentNamFileName", "amp.nam", nullptr);
    browser.setProperty ("currentPedalFileName", "pedal.nam", nullptr);
    browser.setProperty ("currentIrFileName", "cab.wav", nullptr);
    browser.setProperty ("selectedSource", "local", nullptr);
    processor->getBrowserSessionState().store (browser);
    auto& session = processor->getPresetSessionState();
    session.loadedPresetFilePath = "/presets/Clean.pelorinpreset";
    session.loadedPresetWasModified = true;
    drainMessages();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // A key of another version in the browser record does not come back.
    auto edited = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()));
    edited.getChildWithName ("Tone3000Browser").setProperty ("legacyKey", "x", nullptr);
    const auto block = envelopeOf (edited);

    makeProcessor (plugintest::ordinaryThreads (1));
    processor->setStateInformation (block.getData(), (int) block.getSize());
    drainMessages();

    EXPECT_EQ (modelIn (activeRig(), Rig::amp), x);
    EXPECT_EQ (modelIn (activeRig(), Rig::pedal), y);
    EXPECT_EQ (processor->getCabImpulseAccess().getCurrentImpulseResponse().bytes, wav);
    EXPECT_FLOAT_EQ (parameterValue (ids::out), -3.0f);
    EXPECT_FLOAT_EQ (parameterValue (ids::mix), 70.0f);
    EXPECT_DOUBLE_EQ (processor->getTuner().getReferenceHz(), 445.0);
    EXPECT_EQ (processor->getPresetSessionState().loadedPresetFilePath, "/presets/Clean.pelorinpreset");
    EXPECT_TRUE (processor->getPresetSessionState().loadedPresetWasModified);
    const auto restoredBrowser = processor->getBrowserSessionState().copyTree();
    EXPECT_EQ (restoredBrowser.getProperty ("selectedSource").toString(), "local");
    EXPECT_FALSE (restoredBrowser.hasProperty ("legacyKey"));

    // A browser record that does not name the pedal slot empties it: the restored state
    // is brought into the form presets use before the rig sees it.
    edited.getChildWithName ("Tone3000Browser").removeProperty ("currentPedalFileName", nullptr);
    const auto withoutPedal = envelopeOf (edited);
    processor->setStateInformation (withoutPedal.getData(), (int) withoutPedal.getSize());
    drainMessages();
    EXPECT_FALSE (activeRig().getModelAccess (Rig::pedal).hasModel());
    EXPECT_EQ (modelIn (activeRig(), Rig::amp), x);
}

TEST_F (PluginState, everyRestoreFirstKeepsOnlyTheLoaderNodeThatEmbedsItsModel)
{
    startWith (x, false);
    auto state = savedState();
    juce::ValueTree fileOnly ("extdsp_NeuralAmpLoader");
    fileOnly.setProperty ("path", "/nowhere/amp.nam", nullptr);
    state = withNode (state, "extdsp_NeuralAmpLoader", fileOnly);
    state.appendChild (modelNode ("extdsp_NeuralAmpLoader", y), nullptr);

    processor->restorePluginState (state);
    drainMessages();
    EXPECT_TRUE (ampHolds (y));
}

struct DamagedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::ValueTree& good)> make;
    // What the amp slot holds afterwards: the model from before, or nothing.
    bool ampKept;
};

TEST_F (PluginState, aDamagedProjectNeverCrashesAndRestoresWhatItCan)
{
    const DamagedCase cases[] = {
        { "random bytes",
          [] (const juce::ValueTree&) {
              juce::MemoryBlock block (4096);
              juce::Random random (7);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          },
          true },
        { "an envelope cut inside its header",
          [] (const juce::ValueTree& good) {
              auto block = envelopeOf (good);
              block.setSize (6);
              return block;
          },
          true },
        { "an envelope around something that is no plug-in state",
          [] (const juce::ValueTree&) { return envelopeOf (juce::ValueTree ("SomethingElse")); }, true },
        { "a plug-in state without children",
          [] (const juce::ValueTree&) { return envelopeOf (juce::ValueTree ("PluginState")); }, false },
        { "wrong types everywhere",
          [] (const juce::ValueTree& good) {
              auto state = good.createCopy();
              state.getChildWithName ("extdsp_NeuralAmpLoader").setProperty ("data", "text, not bytes", nullptr);
              state.getChildWithName ("KarvoTuner").setProperty ("a4ReferenceHz", "loud", nullptr);

              for (auto child : state.getChildWithName ("Parameters"))
                  child.setProperty ("value", "abc", nullptr);

              return envelopeOf (state);
          },
          false },
        // JUCE 7.0.5's XML parser overflows its buffer on the first and never ends on some
        // malformed texts; the bounded reader refuses them all and nothing changes.
        { "a text ending inside a UTF-8 sequence",
          [] (const juce::ValueTree& good) {
              auto text = good.toXmlString().toStdString();
              text.resize (text.size() / 2);
              return binaryStateOf (text + "\xF0\x9F");
          },
          true },
        { "elements nested 200000 deep",
          [] (const juce::ValueTree&) {
              std::string text = "<PluginState>";
              for (int i = 0; i < 200000; ++i)
                  text += "<a>";
              return binaryStateOf (text);
          },
          true },
        { "a DOCTYPE that never ends",
          [] (const juce::ValueTree&) { return binaryStateOf ("<!DOCTYPE PluginState [<!ENTITY e \"x\">"); }, true },
        { "a cab response whose header claims 2^31 frames",
          [] (const juce::ValueTree& good) {
              juce::ValueTree node ("CabImpulseLoader");
              node.setProperty ("name", "claim", nullptr);
              node.setProperty ("path", "", nullptr);
              node.setProperty ("data", juce::var (loadertest::wavClaiming (0x7FFFFFF0u)), nullptr);
              return envelopeOf (withNode (good.createCopy(), "CabImpulseLoader", node));
          },
          true },
        // A model whose metadata nests 100000 deep overflowed the stack in the parsers that
        // the restore reaches (the container test, copies of the tree, dump()).
        { "an amp model whose metadata nests 100000 deep",
          [] (const juce::ValueTree& good) {
              auto text = loadertest::identityLikeModel (sampleRate, 3).dump();
              text.insert (text.size() - 1, ",\"metadata\":" + std::string (100000, '[') + std::string (100000, ']'));
              return envelopeOf (withNode (good.createCopy(), "extdsp_NeuralAmpLoader",
                                           modelNode ("extdsp_NeuralAmpLoader", juce::MemoryBlock (text.data(), text.size()))));
          },
          false },
        // Parsing a text allocates many times its bytes, and running out of memory inside
        // the parser ended the host: a model text past 32 MB is refused before it is parsed.
        { "an amp model of 32 MB and one byte",
          [] (const juce::ValueTree& good) {
              auto text = loadertest::identityLikeModel (sampleRate, 3).dump();
              text.resize ((32u << 20) + 1, ' ');
              return envelopeOf (withNode (good.createCopy(), "extdsp_NeuralAmpLoader",
                                           modelNode ("extdsp_NeuralAmpLoader", juce::MemoryBlock (text.data(), text.size()))));
          },
          false },
        // The model's bytes are whole, but what follows them is not: the slot's state is
        // unreadable, as any damaged one, rather than a model without its settings.
        { "an amp node whose engine state is cut short after the model",
          [this] (const juce::ValueTree& good) {
              auto bytes = Karvo::Pelorin::EngineStateTree::writeEngineState (y, "cut", false, -1.0);
              bytes.setSize (bytes.getSize() - 1);
              juce::ValueTree node ("extdsp_NeuralAmpLoader");
              node.setProperty ("data", juce::var (bytes), nullptr);
              return envelopeOf (withNode (good.createCopy(), "extdsp_NeuralAmpLoader", node));
          },
          false },
        { "an amp node whose bytes are noise",
          [] (const juce::ValueTree& good) {
              juce::ValueTree node ("extdsp_NeuralAmpLoader");
              node.setProperty ("data", juce::var (juce::MemoryBlock ("\x01\x02\x03\x04", 4)), nullptr);
              return envelopeOf (withNode (good.createCopy(), "extdsp_NeuralAmpLoader", node));
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeProcessor (plugintest::ordinaryThreads (1));
        startWith (x, false);
        const auto block = c.make (savedState());
        EXPECT_NO_THROW (processor->setStateInformation (block.getData(), (int) block.getSize()));
        drainMessages();

        EXPECT_EQ (ampHolds (x), c.ampKept);
        EXPECT_EQ (activeRig().getModelAccess (Rig::amp).hasModel(), c.ampKept);
        const float out = parameterValue (ids::out);
        EXPECT_TRUE (out >= -24.0f && out <= 24.0f);
        const double reference = processor->getTuner().getReferenceHz();
        EXPECT_TRUE (reference >= 430.0 && reference <= 450.0);

        // It still plays, and a save still works.
        runAudio (4);
        EXPECT_TRUE (savedState().hasType ("PluginState"));
    }
}

TEST_F (PluginState, anEnvelopeCutAnywhereNeverCrashes)
{
    // A cut text is not well-formed XML, so the reader refuses it (a cut after the end of
    // the text restores it all); either way the processor plays on and saves.
    startWith (x, true);
    const auto good = envelopeOf (savedState());

    for (size_t cut = 0; cut < good.getSize(); cut += good.getSize() / 17 + 1)
    {
        juce::MemoryBlock block (good.getData(), cut);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle()) << "cut at " << cut;
        EXPECT_TRUE (savedState().hasType ("PluginState"));
    }
}

//==============================================================================
TEST_F (PluginState, aRestoreWhileAudioRunsLoadsTheOtherRigAndFadesToIt)
{
    startWith (x, true);
    auto state = withParameter (withNode (savedState(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", y)),
                                ids::out, -9.0f);
    std::vector<juce::ValueTree> restored;
    processor->onStateRestored = [&] (const juce::ValueTree& tree) { restored.push_back (tree); };

    processor->restorePluginState (state);
    EXPECT_EQ (processor->getTransitionPhase(), 1);
    EXPECT_FLOAT_EQ (parameterValue (ids::out), -9.0f);
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_TRUE (restored[0].hasType ("PluginState"));
    EXPECT_TRUE (modelIn (rig (0), Rig::amp) == x);

    ASSERT_TRUE (settle());
    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_EQ (processor->getActiveRigIndex(), 1);
    EXPECT_TRUE (ampHolds (y));
    EXPECT_LT (largestOutputStep(), 0.012);
}

TEST_F (PluginState, aRestoreStillLoadingWhenTheHostStopsAudioIsNotLost)
{
    for (const bool preparedAgain : { false, true })
    {
        SCOPED_TRACE (preparedAgain ? "released and prepared again" : "released");
        makeProcessor (plugintest::ordinaryThreads (1));
        startWith (x, true);
        processor->restorePluginState (withParameter (withNode (savedState(), "extdsp_NeuralAmpLoader",
                                                                modelNode ("extdsp_NeuralAmpLoader", y)),
                                                      ids::out, -9.0f));
        ASSERT_EQ (processor->getTransitionPhase(), 1);

        processor->releaseResources();

        if (preparedAgain)
        {
            prepare();
            ASSERT_TRUE (settle());
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return ampHolds (y) && activeRig().isFullyLoaded(); }));
        }

        EXPECT_TRUE (ampHolds (y));
        EXPECT_FLOAT_EQ (parameterValue (ids::out), -9.0f);
        EXPECT_EQ (savedModelBytes (savedState(), "extdsp_NeuralAmpLoader"), y);
        EXPECT_TRUE (alerts.empty());
    }
}

TEST_F (PluginState, aTreeOfAnotherTypeGoesStraightToThePlayingRig)
{
    startWith (x, true);

    // A partial state: the slots it names change on the playing rig, the others stay.
    juce::ValueTree partial ("PresetFragment");
    partial.appendChild (modelNode ("extdsp_PedalNeuralAmpLoader", y), nullptr);
    processor->restorePluginState (partial);
    EXPECT_FALSE (processor->isTransitionActive());

    ASSERT_TRUE (stepUntil ([&] { return activeRig().getModelAccess (Rig::pedal).hasModel() && activeRig().isFullyLoaded(); }));
    EXPECT_EQ (processor->getActiveRigIndex(), 0);
    EXPECT_EQ (crossfadeCount(), 0);
    EXPECT_TRUE (ampHolds (x));
    EXPECT_EQ (modelIn (activeRig(), Rig::pedal), y);

    // A bare parameter tree restores the parameters only.
    processor->restorePluginState (withParameter (savedState().getChildWithName ("Parameters").createCopy(), ids::out, -15.0f));
    EXPECT_FLOAT_EQ (parameterValue (ids::out), -15.0f);
    EXPECT_FALSE (processor->isTransitionActive());
    EXPECT_TRUE (ampHolds (x));
}

TEST_F (PluginState, aRestoreWithABrokenImpulseResponseRollsBackDuringPlayback)
{
    startWith (x, true);
    juce::ValueTree brokenCab ("CabImpulseLoader");
    brokenCab.setProperty ("name", "cab.wav", nullptr);
    brokenCab.setProperty ("data", juce::var (juce::MemoryBlock ("garbage", 7)), nullptr);
    auto state = withParameter (withNode (savedState(), "CabImpulseLoader", brokenCab), ids::out, -12.0f);

    processor->restorePluginState (state);
    ASSERT_TRUE (settle());
    expectRolledBackToTheStart();
}

TEST_F (PluginState, aProjectWhoseImpulseResponseIsNotFiniteIsRefusedAndTheSoundStaysFinite)
{
    for (const bool audioHasRun : { false, true })
    {
        for (const auto& row : loadertest::nonFiniteResponses())
        {
            SCOPED_TRACE (juce::String (row.label) + (audioHasRun ? ", while audio runs" : ", before audio"));
            makeProcessor (plugintest::ordinaryThreads (1));
            alerts.clear();
            prepare();
            const auto goodCab = impulseWav (3);
            ASSERT_TRUE (processor->getCabImpulseAccess().loadImpulseResponseData (goodCab, "good", {}).success);
            ASSERT_TRUE (loadDirectly (Rig::amp, x));

            if (audioHasRun)
                runAudio();

            juce::ValueTree cab ("CabImpulseLoader");
            cab.setProperty ("name", "cab", nullptr);
            cab.setProperty ("path", "", nullptr);
            cab.setProperty ("data", juce::var (row.bytes), nullptr);
            const auto block = envelopeOf (withNode (savedState(), "CabImpulseLoader", cab));
            processor->setStateInformation (block.getData(), (int) block.getSize());
            ASSERT_TRUE (settle());

            // During playback the restore rolls back with the alert and the previous response
            // plays on; before audio it goes to the playing rig, whose cab slot then plays nothing.
            auto& cabAccess = activeRig().getCabImpulseAccess();

            if (audioHasRun)
            {
                ASSERT_EQ (alerts.size(), 1u);
                EXPECT_EQ (alerts[0].title, "Sound Load Failed");
                EXPECT_TRUE (cabAccess.hasImpulseResponse());
                EXPECT_TRUE (cabAccess.getCurrentImpulseResponse().bytes == goodCab);
            }
            else
            {
                EXPECT_FALSE (cabAccess.hasImpulseResponse());
            }

            const auto out = renderThrough (*processor, noiseSignal (4800, 0.3), blockSize);

            for (size_t n = 0; n < out.size(); ++n)
                ASSERT_TRUE (std::isfinite (out[n])) << "sample " << n;

            EXPECT_GT (peakOf (out, 2400), 0.05) << "the amp still sounds";
        }
    }
}

// A 40 kB model whose warm-up passes the bound (the three-channel A2 shape with every
// dilation 60000, which took 11 s to load): it fails on every road at once, as a model
// that does not load fails. While audio runs, a file, a block of data and a project each
// roll back with the alert and the previous model plays on; a project restored before
// audio leaves the slot's failure flag.
TEST_F (PluginState, aModelWhoseWarmUpPassesTheBoundFailsOnEveryRoadAsAModelThatDoesNotLoad)
{
    auto config = testmodels::a2Config (3);
    for (auto& dilation : config["layers"][0]["dilations"])
        dilation = 60000;
    const auto slow = loadertest::bytesOf (testmodels::makeModel ("WaveNet", config, 1, { 48000.0, false, "slow" }));
    const auto file = settingsFolder.getChildFile ("slow.nam");
    ASSERT_TRUE (file.replaceWithData (slow.getData(), slow.getSize()));

    struct Road
    {
        const char* label;
        std::function<void()> take;
    };
    const Road roads[] = {
        { "a file", [&] { adapter (Rig::amp).loadModelFile (file, Access::notSlimmable); } },
        { "a block of data", [&] { adapter (Rig::amp).loadModelData (slow, "slow", Access::notSlimmable); } },
        { "a project", [&] {
              const auto block = envelopeOf (withNode (savedState(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", slow)));
              processor->setStateInformation (block.getData(), (int) block.getSize());
          } },
    };

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.label);
        makeProcessor (plugintest::ordinaryThreads (1));
        alerts.clear();
        startWith (x, true);
        road.take();
        ASSERT_TRUE (settle());
        expectRolledBackToTheStart();
    }

    makeProcessor (plugintest::ordinaryThreads (1));
    alerts.clear();
    const auto block = envelopeOf (withNode (savedState(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", slow)));
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (activeRig().getModelAccess (Rig::amp).hasModel());
    EXPECT_TRUE (activeRig().hasLoadFailure());
    EXPECT_TRUE (alerts.empty());
}

// A project whose amp model is padded far past the model-text bound: the state's reader
// leaves that node's data unread, and the amp slot fails as a model that does not load.
// Restored before audio, the slot records the failure and keeps nothing of the model, so a
// save holds no amp node, while the other slots load; while audio runs, the restore rolls
// back with the alert.
TEST_F (PluginState, aProjectWhoseModelIsFarPastTheBoundFailsThatSlotAndKeepsNothingOfIt)
{
    auto padded = loadertest::identityLikeModel (48000.0);
    padded["metadata"] = { { "padding", std::string (Karvo::Pelorin::EngineStateTree::maxEngineStateBytes, ' ') } };
    const auto huge = loadertest::bytesOf (padded);
    const auto cab = impulseWav (2);

    juce::ValueTree cabNode ("CabImpulseLoader");
    cabNode.setProperty ("name", "cab", nullptr);
    cabNode.setProperty ("path", "", nullptr);
    cabNode.setProperty ("data", juce::var (cab), nullptr);
    const auto stateAround = [&] (juce::ValueTree state) {
        state = withNode (state, "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", huge));
        state = withNode (state, "extdsp_PedalNeuralAmpLoader", modelNode ("extdsp_PedalNeuralAmpLoader", y));
        return envelopeOf (withParameter (withNode (state, "CabImpulseLoader", cabNode), ids::out, -12.0f));
    };

    // Before audio: straight to the playing rig.
    {
        const auto block = stateAround (savedState());
        processor->setStateInformation (block.getData(), (int) block.getSize());
        auto& rigNow = activeRig();
        EXPECT_FALSE (rigNow.getModelAccess (Rig::amp).hasModel());
        EXPECT_TRUE (rigNow.hasLoadFailure());
        EXPECT_TRUE (rigNow.getModelAccess (Rig::pedal).hasModel());
        EXPECT_TRUE (modelIn (rigNow, Rig::pedal) == y);
        EXPECT_TRUE (rigNow.getCabImpulseAccess().getCurrentImpulseResponse().bytes == cab);
        EXPECT_FLOAT_EQ (parameterValue (ids::out), -12.0f);

        const auto saved = savedState();
        EXPECT_FALSE (saved.getChildWithName ("extdsp_NeuralAmpLoader").isValid()) << "the refused model was kept";
        EXPECT_EQ (savedModelBytes (saved, "extdsp_PedalNeuralAmpLoader"), y);
        EXPECT_TRUE (alerts.empty());
    }

    // While audio runs: the change rolls back.
    makeProcessor (plugintest::ordinaryThreads (1));
    startWith (x, true);
    const auto block = stateAround (savedState());
    processor->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (settle());
    expectRolledBackToTheStart();
    EXPECT_FALSE (activeRig().getModelAccess (Rig::pedal).hasModel());
}

// Every "value" of the saved parameters is the text of a finite number.
void expectSavedParameterValuesAreNumbers (const juce::ValueTree& state)
{
    const auto parameters = state.getChildWithName ("Parameters");
    ASSERT_TRUE (parameters.isValid());

    for (const auto& child : parameters)
    {
        const auto text = child.getProperty ("value").toString();
        SCOPED_TRACE (child.getProperty ("id").toString() + " = \"" + text + "\"");
        EXPECT_TRUE (text.isNotEmpty());
        EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf"));
        EXPECT_TRUE (std::isfinite (text.getDoubleValue()));
    }
}

TEST_F (PluginState, aProjectParameterThatIsNotAFiniteNumberGetsItsDefaultAsIfItWereMissing)
{
    const char* texts[] = { "nan", "-nan", "inf", "-inf", "1e999", "", "abc" };

    for (const bool audioHasRun : { false, true })
    {
        for (const auto* text : texts)
        {
            SCOPED_TRACE (juce::String ("\"") + text + "\"" + (audioHasRun ? ", while audio runs" : ", before audio"));
            makeProcessor (plugintest::ordinaryThreads (1));
            startWith (x, audioHasRun);
            setParameter (ids::mix, 40.0f);

            // A project as it is saved: XML, where every value is text.
            auto state = savedState();

            for (auto child : state.getChildWithName ("Parameters"))
                if (child.getProperty ("id").toString() == ids::mix)
                    child.setProperty ("value", juce::String (text), nullptr);

            const auto block = envelopeOf (withParameter (state, ids::out, -6.0f));
            processor->setStateInformation (block.getData(), (int) block.getSize());
            ASSERT_TRUE (settle());

            EXPECT_FLOAT_EQ (parameterValue (ids::mix), 100.0f) << "the default";
            EXPECT_FLOAT_EQ (parameterValue (ids::out), -6.0f) << "the rest is restored";
            expectSavedParameterValuesAreNumbers (savedState());

            const auto out = renderThrough (*processor, noiseSignal (4800, 0.3), blockSize);
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (double v) { return std::isfinite (v); }));
            EXPECT_GT (peakOf (out, 2400), 0.05);
        }
    }
}

TEST_F (PluginState, aValueTheHostSetsThatIsNotFiniteIsPlayedAndSavedAsTheParametersDefault)
{
    // NaN passes JUCE's parameters as it is; an infinite normalised value they clamp to an
    // end of the range, which is a value like any other.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = noiseSignal (9600, 0.3, 3);
    const juce::String* const changed[] = { &ids::out, &ids::postEqLow, &ids::ampPdcOffset };

    // "out" at -3 dB, "postEqLow" at 40 and "ampPdcOffset" at 300 for a while; then the host
    // sets all three to `value` (normalised, as a host does). Every run plays the same blocks.
    const auto runWith = [&] (std::optional<float> value) {
        makeProcessor (plugintest::ordinaryThreads (1));
        inputPosition = 0;
        startWith (x, true);
        setParameter (ids::postEqLow, 40.0f);
        setParameter (ids::ampPdcOffset, 300.0f);
        runAudio (40);

        for (const auto* id : changed)
        {
            if (value)
                processor->getParameters().getParameter (*id)->setValueNotifyingHost (*value);
            else
                setParameter (*id, 0.0f); // the three defaults
        }

        runAudio (40);
        return renderThrough (*processor, input, blockSize);
    };

    const auto atDefaults = runWith (std::nullopt);

    for (const float value : { nan, -nan })
    {
        SCOPED_TRACE (value);
        const auto out = runWith (value);
        ASSERT_EQ (out.size(), atDefaults.size());

        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_NEAR (out[n], atDefaults[n], 1.0e-6) << "sample " << n;

        EXPECT_EQ (processor->getLatencySamples(), 0);
        const auto saved = savedState();
        expectSavedParameterValuesAreNumbers (saved);

        for (const auto* id : changed)
            EXPECT_FLOAT_EQ (savedParameter (saved, *id), 0.0f) << *id;
    }
}

//==============================================================================
// Restores from another thread. S1 sets the tuner to 435 Hz; S2 has no tuner node, so the
// tuner tells whether S1 was applied.
class OffThreadRestore : public PluginState
{
protected:
    void makeStates()
    {
        auto good = savedState();
        auto tuner = good.getChildWithName ("KarvoTuner");
        tuner.setProperty ("a4ReferenceHz", 435.0, nullptr);
        s1 = withNode (good.createCopy(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", y));
        auto second = withNode (good.createCopy(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", z));
        second.removeChild (second.getChildWithName ("KarvoTuner"), nullptr);
        s2 = second;
    }

    void restoreFromHostThread (std::initializer_list<juce::ValueTree> states)
    {
        std::vector<juce::MemoryBlock> blocksToRestore;

        for (const auto& state : states)
            blocksToRestore.push_back (envelopeOf (state));

        std::thread host ([&] {
            for (const auto& block : blocksToRestore)
                processor->setStateInformation (block.getData(), (int) block.getSize());
        });
        host.join();
    }

    juce::ValueTree s1, s2;
};

TEST_F (OffThreadRestore, afterAudioHasRunOnlyTheLastOneIsApplied)
{
    startWith (x, true);
    makeStates();
    int restoredCount = 0;
    processor->onStateRestored = [&] (const juce::ValueTree&) { ++restoredCount; };

    restoreFromHostThread ({ s1, s2 });
    EXPECT_TRUE (ampHolds (x));
    ASSERT_TRUE (settle());

    EXPECT_EQ (restoredCount, 1);
    EXPECT_EQ (crossfadeCount(), 1);
    EXPECT_TRUE (ampHolds (z));
    EXPECT_DOUBLE_EQ (processor->getTuner().getReferenceHz(), 440.0);
}

TEST_F (OffThreadRestore, withTheEditorOpenTheyWaitForTheMessageThread)
{
    startWith (x, false);
    makeStates();
    processor->setEditorOpen (true);

    restoreFromHostThread ({ s1, s2 });
    EXPECT_TRUE (ampHolds (x));
    ASSERT_TRUE (pumpUntil ([&] { return ampHolds (z); }));
    EXPECT_DOUBLE_EQ (processor->getTuner().getReferenceHz(), 440.0);
    processor->setEditorOpen (false);
}

TEST_F (OffThreadRestore, withNoEditorAndNoAudioTheyApplyAtOnce)
{
    startWith (x, false);
    makeStates();

    restoreFromHostThread ({ s1 });
    EXPECT_TRUE (ampHolds (y));
    EXPECT_DOUBLE_EQ (processor->getTuner().getReferenceHz(), 435.0);
}

//==============================================================================
// Saves while a change waits for its target rig.
class SaveDuringTransition : public PluginState
{
protected:
    // Phase 2: the change waits while rig B loads its copy of rig A.
    void beginChange (const std::function<void()>& load)
    {
        startWith (x, true);
        load();
        processor->handleUpdateNowIfNeeded();
        ASSERT_EQ (processor->getTransitionPhase(), 2);
        setParameter (ids::out, -5.0f);
    }

    // Phase 3: the timer found rig B ready and applied the change. No block is processed,
    // so the cross-fade cannot be armed.
    void applyChange()
    {
        ASSERT_TRUE (pumpUntil ([&] { return processor->getTransitionPhase() == 3; }));
        ASSERT_TRUE (processor->isTransitionActive());
    }
};

TEST_F (SaveDuringTransition, phaseTwoSavesTheAssetsFromBeforeWithTheLiveParameters)
{
    beginChange ([&] { adapter (Rig::amp).loadModelData (y, "y", Access::notSlimmable); });
    const auto state = savedState();
    EXPECT_EQ (savedModelBytes (state, "extdsp_NeuralAmpLoader"), x);
    EXPECT_FLOAT_EQ (savedParameter (state, ids::out), -5.0f);
}

TEST_F (SaveDuringTransition, phaseThreeSavesTheTargetOnceItKnowsEveryModelsBytes)
{
    beginChange ([&] { adapter (Rig::amp).loadModelData (y, "y", Access::notSlimmable); });
    applyChange();
    const auto state = savedState();
    EXPECT_EQ (savedModelBytes (state, "extdsp_NeuralAmpLoader"), y);
    EXPECT_FLOAT_EQ (savedParameter (state, ids::out), -5.0f);
}

TEST_F (SaveDuringTransition, phaseThreeWithAFileNotYetReadSavesTheAssetsFromBefore)
{
    const auto file = settingsFolder.getChildFile ("late.nam");
    ASSERT_TRUE (file.replaceWithData (y.getData(), y.getSize()));

    // Rig B's amp loader holds the file's load before reading it, until the save is made.
    juce::WaitableEvent readHeld { true }, releaseRead { true };
    const auto release = juce::ScopeGuard { [&] { releaseRead.signal(); } };
    rig (1).setModelLoadStartFunctionForTesting (Rig::amp, [&] (const juce::File& loading) {
        if (loading == juce::File())
            return; // rig B's copy of rig A comes as bytes
        readHeld.signal();
        releaseRead.wait (10000);
    });

    beginChange ([&] { adapter (Rig::amp).loadModelFile (file, Access::notSlimmable); });
    applyChange();
    ASSERT_TRUE (readHeld.wait (5000));
    ASSERT_TRUE (rig (1).hasFileLoadWithoutBytes());

    const auto state = savedState();
    EXPECT_EQ (savedModelBytes (state, "extdsp_NeuralAmpLoader"), x);
    EXPECT_FLOAT_EQ (savedParameter (state, ids::out), -5.0f);

    releaseRead.signal();
    EXPECT_TRUE (pumpUntil ([&] { return ! rig (1).hasFileLoadWithoutBytes() && rig (1).isFullyLoaded(); }));
    rig (1).setModelLoadStartFunctionForTesting (Rig::amp, nullptr);
}

TEST_F (SaveDuringTransition, aRestoreThatLoadsAndARunningFadeSaveTheNewAssets)
{
    startWith (x, true);
    processor->restorePluginState (withNode (savedState(), "extdsp_NeuralAmpLoader", modelNode ("extdsp_NeuralAmpLoader", y)));
    ASSERT_EQ (processor->getTransitionPhase(), 1);
    setParameter (ids::out, -5.0f);
    EXPECT_EQ (savedModelBytes (savedState(), "extdsp_NeuralAmpLoader"), y);

    ASSERT_TRUE (stepUntil ([&] { return processor->isCrossfadeRunning(); }));
    const auto fading = savedState();
    EXPECT_EQ (savedModelBytes (fading, "extdsp_NeuralAmpLoader"), y);
    EXPECT_FLOAT_EQ (savedParameter (fading, ids::out), -5.0f);
}

TEST_F (SaveDuringTransition, aQueuedChangeShowsItsBrowserAndPresetSession)
{
    startWith (x, true);
    auto& session = processor->getPresetSessionState();
    session.loadedPresetFilePath = "/presets/Before.pelorinpreset";
    adapter (Rig::amp).loadModelData (y, "y", Access::notSlimmable);
    session.loadedPresetFilePath = "/presets/After.pelorinpreset";

    const auto state = savedState();
    EXPECT_EQ (state.getChildWithName ("PelorinPresetSession").getProperty ("loadedPresetFilePath").toString(),
               "/presets/Before.pelorinpreset");
    EXPECT_EQ (savedModelBytes (state, "extdsp_NeuralAmpLoader"), x);
}

} // namespace
} // namespace plugintest
