// The model slot engine without a message manager: every load builds and installs on the
// calling thread, so these tests see each operation's whole effect when it returns.

#include "EngineTestSupport.h"

#include "models/Configs.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace loadertest;

// A snapshot of the engine's three status flags, so that one comparison checks them together. They
// are loaded one after another, which gives a consistent picture here because no other thread
// changes them meanwhile.
struct Flags
{
    bool hasModel, loading, loadFailed;

    bool operator== (const Flags&) const = default;
};

Flags flagsOf (const Engine& engine)
{
    return { engine.hasModel.load(), engine.loading.load(), engine.loadFailed.load() };
}

juce::ValueTree stateTreeOf (const Engine& engine)
{
    juce::MemoryBlock block;
    // getState appends to the block, so the tree can be read from offset 0 only because the block
    // starts out empty.
    engine.getState (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

juce::MemoryBlock stateBlockOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    // The stream may give the block spare room while writing; flush trims it to the bytes written.
    // The test that cuts one byte off the end relies on this exact size.
    stream.flush();
    return block;
}

void restore (Engine& engine, const juce::MemoryBlock& block)
{
    engine.setState (block.getData(), static_cast<int> (block.getSize()), true);
}

class EngineTest : public ::testing::Test
{
protected:
    EngineTest()
    {
        // Attached before preparing, so the log can already hold entries when a test begins. Tests
        // that compare the exact list of notifications clear it first.
        log.attach (engine);
        engine.prepareToPlay (48000.0, 256);
    }

    // Declared before the engine so that it is destroyed after it: the engine is attached to this
    // log and must not outlive it.
    StateLog log;
    Engine engine;
};

TEST_F (EngineTest, PrepareToPlaySizesTheScratchBuffersRampsAndModelAndReleaseFreesOnlyTheScratch)
{
    // The model is loaded at 48000 Hz and the engine then prepared at 96000 Hz, so the host rate
    // checked on the model below shows that prepareToPlay also updates a model that is already
    // installed.
    engine.loadModelData (modelBytes (44100.0), "amp", true, -1.0);
    engine.prepareToPlay (96000.0, 128);

    EXPECT_EQ (engine.hostSampleRate.load(), 96000.0);
    EXPECT_EQ (engine.hostBlockSize.load(), 128);
    EXPECT_EQ (engine.stereoScratch.getNumChannels(), 2);
    EXPECT_EQ (engine.stereoScratch.getNumSamples(), 128);
    EXPECT_EQ (engine.quadScratch.getNumChannels(), 4);
    EXPECT_EQ (engine.quadScratch.getNumSamples(), 128);
    EXPECT_EQ (installedModel (engine)->getHostSampleRate(), 96000.0);

    // 20 ms ramps at the new rate: 1920 steps.
    engine.mixRamp.setTargetValue (0.0);
    // 0.02 s * 96000 Hz = 1920 steps. Stopping one short and then taking the last step pins the
    // length exactly; a ramp still set for 48000 Hz would have ended after 960.
    engine.mixRamp.skip (1919);
    EXPECT_TRUE (engine.mixRamp.isSmoothing());
    engine.mixRamp.skip (1);
    EXPECT_FALSE (engine.mixRamp.isSmoothing());

    engine.releaseResources();

    EXPECT_EQ (engine.stereoScratch.getNumChannels(), 0);
    EXPECT_EQ (engine.quadScratch.getNumSamples(), 0);
    // The model is not part of what a release frees, so the slot still has it for the next
    // prepare.
    EXPECT_NE (installedModel (engine), nullptr);
    EXPECT_TRUE (engine.hasModel.load());
}

TEST_F (EngineTest, TheDelayCapacityIsFiftyThousandSamplesScaledToTheModelRatePlusTheConverterLatency)
{
    // The fixture has prepared the engine but loaded nothing, so this is the base size that the
    // later capacities are scaled from.
    EXPECT_EQ (engine.getLatencyDelayCapacity(), 50000) << "without a model";

    engine.loadModelData (modelBytes (48000.0), "same rate", true, -1.0);
    engine.prepareToPlay (48000.0, 256);
    EXPECT_EQ (engine.resamplerLatencySamples.load(), 0);
    EXPECT_EQ (engine.getLatencyDelayCapacity(), 50000);

    engine.loadModelData (modelBytes (44100.0), "converted", true, -1.0);
    engine.prepareToPlay (48000.0, 256);
    const int converterLatency = engine.resamplerLatencySamples.load();
    EXPECT_GT (converterLatency, 0);
    // 50000 * 48000 / 44100 = 54421.8, rounded to 54422, plus the converter latency.
    EXPECT_EQ (engine.getLatencyDelayCapacity(), juce::roundToInt (50000.0 * 48000.0 / 44100.0) + converterLatency);

    // The capacity only grows.
    engine.loadModelData (modelBytes (48000.0), "same rate again", true, -1.0);
    engine.prepareToPlay (48000.0, 256);
    // This model alone would need 50000, so a larger value shows that the line kept the size it
    // had grown to.
    EXPECT_GT (engine.getLatencyDelayCapacity(), 50000);
}

TEST_F (EngineTest, ASilentSlotClearsItsBlocks)
{
    juce::AudioBuffer<double> block (2, 64);
    juce::MidiBuffer midi;
    // The block starts with a signal, so the silence found afterwards has to come from process.
    fillTestSignal (block);

    engine.audioObject.process (block, midi);

    EXPECT_EQ (block.getMagnitude (0, 64), 0.0);
    // JUCE sets this mark when a whole buffer is cleared with clear() and drops it on write
    // access, so the check asks for more than samples that happen to be zero.
    EXPECT_TRUE (block.hasBeenCleared());
}

TEST_F (EngineTest, LoadingBuildsAndInstallsAtOnceAndStoresTheRequest)
{
    const auto bytes = modelBytes (48000.0);

    engine.loadModelData (bytes, "amp", false, -1.0); // no message manager: at once anyway

    EXPECT_EQ (installedModelRate (engine), 48000.0);
    EXPECT_EQ (flagsOf (engine), (Flags { true, false, false }));
    EXPECT_EQ (engine.modelData, bytes);
    EXPECT_EQ (engine.modelName, "amp");
    // -1.0 is stored as it was passed; it is also the value that a restored state without a size
    // ends up with.
    EXPECT_EQ (engine.slimmableSize, -1.0);

    // Audio starts from full gain: the model plays at once.
    juce::AudioBuffer<double> block (2, 256);
    juce::MidiBuffer midi;
    fillTestSignal (block);
    engine.audioObject.process (block, midi);
    EXPECT_GT (settledPeak (block), 0.49);

    // back() on an empty vector is undefined, hence the assertion first. The final notification
    // must carry the cleared loading flag, or a listener would go on showing a load.
    ASSERT_FALSE (log.all().empty());
    EXPECT_FALSE (log.all().back().loading);
}

TEST_F (EngineTest, EmptyBytesEmptyTheSlot)
{
    engine.loadModelData (modelBytes(), "amp", true, -1.0);

    // Empty bytes are a valid request to clear the slot, not a failed load: loadFailed stays
    // false, the stored bytes go, and the latency returns to the -1 of a slot without a model.
    engine.loadModelData ({}, {}, false, -1.0);

    EXPECT_EQ (installedModel (engine), nullptr);
    EXPECT_EQ (flagsOf (engine), (Flags { false, false, false }));
    EXPECT_TRUE (engine.modelData.isEmpty());
    EXPECT_EQ (engine.getLatencySamples(), -1);
}

TEST_F (EngineTest, BytesThatFailToBuildKeepThePreviousModelPlayingAndMarkTheFailure)
{
    engine.loadModelData (modelBytes (44100.0), "good", true, -1.0);
    // Kept as a raw pointer to compare identity: the very same object has to stay installed, not
    // one rebuilt from the earlier bytes.
    const auto* previous = installedModel (engine);
    log.clear();

    engine.loadModelData (brokenBytes(), "broken", true, -1.0);

    EXPECT_EQ (installedModel (engine), previous);
    // hasModel is false although the previous model is still installed. The flag follows the
    // outcome of the last request, so it does not tell whether something is playing.
    EXPECT_EQ (flagsOf (engine), (Flags { false, false, true }));
    EXPECT_EQ (engine.modelData, brokenBytes()) << "the stored request is the failed one";
    EXPECT_EQ (engine.modelName, "broken");
    // Set loading, then the failure clears it and reports once more.
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false, false, false }));
}

TEST_F (EngineTest, ARefusedRequestFailsAsAFailedLoadButKeepsNoBytes)
{
    engine.loadModelData (modelBytes (44100.0), "good", true, -1.0);
    const auto* previous = installedModel (engine);
    log.clear();

    // Nothing is built here, so a single notification is enough, where a load that fails while
    // building sends three. The flags end up the same in both cases; the difference is that the
    // stored bytes and name are emptied, and a saved state therefore has no Model child.
    engine.refuseModelData();

    EXPECT_EQ (installedModel (engine), previous);
    EXPECT_EQ (flagsOf (engine), (Flags { false, false, true }));
    EXPECT_TRUE (engine.modelData.isEmpty());
    EXPECT_TRUE (engine.modelName.isEmpty());
    EXPECT_EQ (stateTreeOf (engine).getNumChildren(), 0) << "a save holds no model";
    EXPECT_EQ (log.latencyArguments(), (std::vector<bool> { false }));
}

// The model and the bytes together select one of three outcomes. A model is installed and its
// request stored; bytes with a null model mean that a build failed elsewhere, and nothing changes;
// empty bytes with a null model empty the slot.
TEST_F (EngineTest, AcceptLoadedModelInstallsDirectlyAndIgnoresBytesWithoutAModel)
{
    const auto bytes = modelBytes (96000.0);
    auto model = buildFor (engine, bytes);
    // Taken before the install, because the engine moves the model out of the caller's pointer.
    // Comparing it later shows that the same object was installed rather than a copy.
    const auto* built = model.get();

    engine.acceptLoadedModel (bytes, "rig load", model, 0.5);

    EXPECT_EQ (model, nullptr) << "the engine took the model";
    EXPECT_EQ (installedModel (engine), built);
    EXPECT_EQ (flagsOf (engine), (Flags { true, false, false }));
    EXPECT_EQ (engine.modelName, "rig load");
    EXPECT_EQ (engine.slimmableSize, 0.5);

    std::unique_ptr<ResamplingNamDSP> none;
    engine.acceptLoadedModel (modelBytes (44100.0), "failed rig load", none, -1.0);

    // The ignored call must leave the stored request alone too. Otherwise the saved name and bytes
    // would no longer belong to the model that is playing.
    EXPECT_EQ (installedModel (engine), built);
    EXPECT_EQ (engine.modelName, "rig load");
    EXPECT_EQ (engine.modelData, bytes);

    engine.acceptLoadedModel ({}, {}, none, -1.0);

    EXPECT_EQ (installedModel (engine), nullptr);
    EXPECT_EQ (flagsOf (engine), (Flags { false, false, false }));
}

TEST_F (EngineTest, AModelBuiltBeforeTheHostPreparedAgainIsInstalledForTheSettingsPreparedLast)
{
    struct Settings
    {
        const char* label;
        double rate;
        int blockSize;
    };

    // The first row changes the rate, and with it the conversion from 44100 Hz; the second keeps
    // the rate but enlarges the block from 64 to 2048 samples, more than the model was built for.
    const Settings cases[] = { { "a higher rate", 96000.0, 128 }, { "a larger block", 48000.0, 2048 } };
    const auto bytes = modelBytes (44100.0);

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.label);

        // Built by a rig loader that read the host settings before a release and a prepare.
        Engine slot;
        slot.prepareToPlay (48000.0, 64);
        slot.releaseResources();
        // Built between the release and the second prepare, so the model carries 48000 Hz and 64
        // samples. Since it is not in the slot yet, that prepare cannot reach it, and
        // acceptLoadedModel has to bring it up to date.
        auto model = buildFor (slot, bytes);
        slot.prepareToPlay (row.rate, row.blockSize);
        slot.acceptLoadedModel (bytes, "built before", model, -1.0);

        // The same model loaded into a slot prepared so from the start.
        Engine reference;
        // Prepared once, before its load, so this engine never holds a model with outdated
        // settings and can serve as the yardstick for latency and sound.
        reference.prepareToPlay (row.rate, row.blockSize);
        reference.loadModelData (bytes, "reference", true, -1.0);

        EXPECT_EQ (installedModel (slot)->getHostSampleRate(), row.rate);
        EXPECT_EQ (slot.getLatencySamples(), reference.getLatencySamples());
        EXPECT_EQ (slot.resamplerLatencySamples.load(), reference.resamplerLatencySamples.load());

        // A full block of the new size plays through the model like the reference's.
        for (auto* engine : { &slot, &reference })
            engine->setMixAndGainImmediately (100.0, 0.0);

        std::vector<juce::AudioBuffer<double>> outputs;
        juce::MidiBuffer midi;

        for (auto* engine : { &slot, &reference })
        {
            // With 128 samples this makes 4 + 32 = 36 rounds, or 4608 samples; with 2048 it makes
            // 4 + 2 = 6 rounds, or 12288 samples.
            juce::AudioBuffer<double> block (2, row.blockSize);

            // Long enough for the converter's latency to have passed.
            for (int round = 0; round < 4 + 4096 / row.blockSize; ++round)
            {
                // process overwrites the block with its output, so the input is written anew each
                // round. Counting from round * blockSize keeps the sine continuous across blocks.
                for (int i = 0; i < row.blockSize; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                        block.setSample (channel, i, 0.4 * std::sin (0.05 * (round * row.blockSize + i)));

                engine->audioObject.process (block, midi);
            }

            // Keeps the output of the last round only, when the start of the signal is well past.
            outputs.push_back (block);
        }

        // Two silent outputs would also match each other. With an input peak of 0.4, this makes
        // sure that the model is heard before the samples are compared.
        EXPECT_GT (outputs[0].getMagnitude (0, 0, row.blockSize), 0.3);

        for (int i = 0; i < row.blockSize; ++i)
            ASSERT_NEAR (outputs[0].getSample (0, i), outputs[1].getSample (0, i), 1.0e-9) << "sample " << i;
    }
}

TEST_F (EngineTest, SetMixAndGainImmediatelyJumpsEveryRampToItsEndValue)
{
    struct Case
    {
        double mixPercent, gainDb, mix, gain;
    };
    // The mix is limited to 0 to 100 percent: 150 gives 1.0 and -10 gives 0.0. The gain is 10^(dB
    // / 20), so -6 dB is about 0.501 and 12 dB about 3.98, but at -100 dB and below it is exactly
    // 0 instead of a tiny remainder.
    const Case cases[] {
        { 150.0, -120.0, 1.0, 0.0 },
        { 50.0, -6.0, 0.5, std::pow (10.0, -6.0 / 20.0) },
        { -10.0, 0.0, 0.0, 1.0 },
        { 100.0, -100.0, 1.0, 0.0 },
        { 25.0, 12.0, 0.25, std::pow (10.0, 12.0 / 20.0) },
    };
    // No model is installed, so the applied latency is the offset alone, and 12 is where the delay
    // ramp has to land.
    engine.pdcOffsetSamples = 12;
    engine.updateLatencyCompensation();

    for (const auto& c : cases)
    {
        // Sends both ramps towards the opposite of their end values. Without this they might
        // already rest at 1 and 0, and the checks would pass with no jump at all.
        engine.blendRamp.setTargetValue (0.0f);
        engine.flagRamp.setTargetValue (1.0f);

        engine.setMixAndGainImmediately (c.mixPercent, c.gainDb);

        EXPECT_DOUBLE_EQ (engine.mixRamp.getCurrentValue(), c.mix) << c.mixPercent;
        EXPECT_DOUBLE_EQ (engine.gainRamp.getCurrentValue(), c.gain) << c.gainDb;
        EXPECT_EQ (engine.blendRamp.getCurrentValue(), 1.0f);
        EXPECT_EQ (engine.flagRamp.getCurrentValue(), 0.0f);
        EXPECT_EQ (engine.delayRamp.getCurrentValue(), 12.0);
        EXPECT_FALSE (engine.mixRamp.isSmoothing() || engine.gainRamp.isSmoothing() || engine.blendRamp.isSmoothing()
                      || engine.flagRamp.isSmoothing() || engine.delayRamp.isSmoothing());
    }
}

TEST_F (EngineTest, StateRoundTripsThroughItsBlockIntoAnotherEngine)
{
    auto slimmable = loadertest::identityLikeModel (48000.0);
    slimmable["config"]["layers"][0] = testmodels::makeSlimmable (slimmable["config"]["layers"][0], {});
    const auto bytes = loadertest::bytesOf (slimmable);
    engine.loadModelData (bytes, "slim amp", true, 0.25);
    ASSERT_TRUE (engine.hasModel.load());

    // The six bytes stand for data that a caller has already written. getState must add its tree
    // behind them, which is why the reads below start at offset 6.
    juce::MemoryBlock block ("prefix", 6);
    engine.getState (block);

    EXPECT_EQ (juce::MemoryBlock (block.getData(), 6), juce::MemoryBlock ("prefix", 6)) << "appended, not replaced";
    const auto tree = juce::ValueTree::readFromData (block.begin() + 6, block.getSize() - 6);
    EXPECT_EQ (tree.getType().toString(), "extdsp_NeuralAmpLoader");
    EXPECT_EQ (tree["name"].toString(), "Neural Amp Loader");
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto model = tree.getChild (0);
    EXPECT_EQ (model.getType().toString(), "Model");
    EXPECT_EQ (model["name"].toString(), "slim amp");
    // Asserted because getBinaryData returns null for a value that is not binary, and the next
    // line dereferences it.
    ASSERT_TRUE (model["data"].isBinaryData());
    EXPECT_EQ (*model["data"].getBinaryData(), bytes);
    EXPECT_EQ (static_cast<double> (model["slimmableSize"]), 0.25);

    Engine restored;
    restored.prepareToPlay (48000.0, 256);
    restored.setState (block.begin() + 6, static_cast<int> (block.getSize() - 6), true);

    EXPECT_EQ (restored.modelData, bytes);
    EXPECT_EQ (restored.modelName, "slim amp");
    EXPECT_EQ (restored.slimmableSize, 0.25);
    EXPECT_NE (installedModel (restored), nullptr);
    EXPECT_TRUE (restored.hasModel.load());
}

TEST_F (EngineTest, AnEmptySlotWritesOnlyTheRootAndRestoringSuchBlocksLeavesTheSlotAlone)
{
    // Never prepared and never loaded: saving needs neither. The one property on the root is its
    // name.
    Engine empty;
    const auto emptyTree = stateTreeOf (empty);
    EXPECT_EQ (emptyTree.getType().toString(), "extdsp_NeuralAmpLoader");
    EXPECT_EQ (emptyTree.getNumProperties(), 1);
    EXPECT_EQ (emptyTree.getNumChildren(), 0);

    const auto bytes = modelBytes (44100.0);
    engine.loadModelData (bytes, "kept", true, -1.0);
    const auto* kept = installedModel (engine);

    juce::ValueTree stringData ("extdsp_NeuralAmpLoader");
    // A Model child whose data is text instead of a binary value is not treated as a model, and
    // not as a request to empty the slot either.
    stringData.appendChild (juce::ValueTree ("Model", { { "name", "text" }, { "data", "not binary" } }), nullptr);
    const juce::MemoryBlock garbage ("garbage", 7);

    // Another model's state cut short after its bytes: its size would be lost, so none of it loads.
    juce::ValueTree other ("extdsp_NeuralAmpLoader");
    other.appendChild (juce::ValueTree ("Model", { { "name", "cut" }, { "data", juce::var (modelBytes (48000.0)) }, { "slimmableSize", 0.5 } }),
                       nullptr);
    auto cutShort = stateBlockOf (other);
    cutShort.setSize (cutShort.getSize() - 1);

    // The blocks go into the same engine one after another, so each must leave the model, bytes
    // and name untouched for the next check to hold.
    for (const auto& block : { stateBlockOf (emptyTree), stateBlockOf (stringData), garbage, cutShort })
    {
        restore (engine, block);

        EXPECT_EQ (installedModel (engine), kept);
        EXPECT_EQ (engine.modelData, bytes);
        EXPECT_EQ (engine.modelName, "kept");
    }

    engine.setState (nullptr, 0, true);
    EXPECT_EQ (installedModel (engine), kept);
}

TEST_F (EngineTest, RestoringAModelWithoutASizeLoadsTheFullModelAndEmptyDataEmptiesTheSlot)
{
    // The root's type is not checked on restoring; the Model child is what counts.
    juce::ValueTree tree ("AnyRootType");
    juce::ValueTree model ("Model");
    model.setProperty ("name", "no size", nullptr);
    model.setProperty ("data", juce::var (modelBytes (44100.0)), nullptr);
    tree.appendChild (model, nullptr);
    // A leftover size from earlier use. It has to be replaced by -1.0, or the restored model would
    // be stored with a size that its state never named.
    engine.slimmableSize = 0.75;

    restore (engine, stateBlockOf (tree));

    EXPECT_EQ (engine.slimmableSize, -1.0);
    EXPECT_EQ (engine.modelName, "no size");
    EXPECT_EQ (installedModelRate (engine), 44100.0);

    // `model` refers to the same node that was appended to `tree`, so this changes the tree that
    // is written next. Data that is binary but empty is a request to clear the slot, unlike a
    // state with no Model child or with text as data, which leaves it alone.
    model.setProperty ("data", juce::var (juce::MemoryBlock()), nullptr);
    restore (engine, stateBlockOf (tree));

    EXPECT_EQ (installedModel (engine), nullptr);
    EXPECT_EQ (flagsOf (engine), (Flags { false, false, false }));
}

} // namespace
