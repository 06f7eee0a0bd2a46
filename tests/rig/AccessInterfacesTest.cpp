// The access interfaces' own operations (temporary-file loads, reloads, the slimmable
// test) and the switchable adapters, against small fake slots.

#include "rig/Access.h"
#include "rig/SwitchableImpulseAccess.h"
#include "rig/SwitchableModelAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Karvo::NeuralAmpLoader::Access;
using Karvo::Pelorin::CabImpulseAccess;
using Karvo::Pelorin::SwitchableImpulseAccess;
using Karvo::Pelorin::SwitchableModelAccess;

// A model slot that records what it was asked and holds what a test gives it.
class FakeModelSlot : public Access
{
public:
    // Each call appends one entry to both vectors, so the same index in loadedFiles and
    // loadedSizes belongs to the same load. The call leaves name and data alone: a load doesn't
    // make hasModel() true, and tests set those two fields directly.
    void loadModelFile (const juce::File& file, double size) override
    {
        loadedFiles.push_back (file);
        loadedSizes.push_back (size);
    }

    void clearModel() override { ++clears; }
    void saveCurrentModelToFile() override {}
    CurrentModel getCurrentModel() override { return { name, data }; }
    // Only the bytes decide this; a slot with a name but no data counts as empty.
    bool hasModel() override { return ! data.isEmpty(); }
    bool isLoading() override { return false; }
    bool isModelFlagged() override { return false; }
    double getModelSampleRate() override { return 44100.0; }
    int getLatencyCapacitySamples() override { return 50000; }
    int getModelLatencySamples() override { return 12; }
    int getPdcOffsetSamples (bool) override { return 34; }
    int getPdcEstimateSamples() override { return 12; }
    bool isResampling() override { return true; }
    void applyPdcEstimate() override {}
    int getAppliedPdcOffsetSamples() override { return 34; }
    // Agrees with the other fixed answers: 12 samples of model latency plus 34 of offset make 46.
    int getTotalLatencySamples() override { return 46; }
    float getSlimmableSizePercent() override { return 0.0f; }

    // The new listener is told the current model and latency before the call returns. These two
    // calls are made directly, not through the list, so adding a listener that is already
    // registered reports to it again although the list keeps one entry.
    void addListener (Listener* l) override
    {
        listeners.add (l);
        l->currentModelChanged (*this, getCurrentModel());
        l->latencyChanged (*this, getTotalLatencySamples());
    }

    void removeListener (Listener* l) override { listeners.remove (l); }

    // Sends only the model change, no latency, and names this slot as the source, which lets a
    // test see whether an adapter replaces the source with itself.
    void announce()
    {
        listeners.call ([this] (Listener& l) { l.currentModelChanged (*this, getCurrentModel()); });
    }

    juce::String name;
    juce::MemoryBlock data;
    std::vector<juce::File> loadedFiles;
    std::vector<double> loadedSizes;
    int clears = 0;
    juce::ListenerList<Listener> listeners;
};

// Keeps every notification in arrival order: sources and names grow together, as do latencySources
// and latencies. Assigning {} empties the vectors but leaves the object at its address, so a
// registered listener stays registered and counts start again from zero.
struct RecordingModelListener : Access::Listener
{
    void currentModelChanged (Access& source, const Access::CurrentModel& model) override
    {
        sources.push_back (&source);
        names.push_back (model.name);
    }

    void latencyChanged (Access& source, int samples) override
    {
        latencySources.push_back (&source);
        latencies.push_back (samples);
    }

    std::vector<Access*> sources, latencySources;
    std::vector<juce::String> names;
    std::vector<int> latencies;
};

// The terminating zero is not part of the block: "{}" gives 2 bytes.
juce::MemoryBlock textBlock (const char* text)
{
    return { text, strlen (text) };
}

// The reload folder is shared by all slots, since its getter is static. Emptying it before each
// test keeps leftover files from changing the numbered names the tests expect, and emptying it
// afterwards leaves nothing behind.
class AccessLoadModelDataTest : public ::testing::Test
{
protected:
    void SetUp() override { Access::getReloadFolder().deleteRecursively(); }
    void TearDown() override { Access::getReloadFolder().deleteRecursively(); }
};

TEST_F (AccessLoadModelDataTest, WritesNumberedTemporaryFilesNamedAfterTheModel)
{
    FakeModelSlot slot;
    const auto bytes = textBlock ("{\"architecture\":\"WaveNet\"}");

    // The same name is loaded twice to force a collision: the first file becomes "My Amp.nam",
    // with the upper-case extension replaced, not doubled, and the second "My Amp2.nam". A name of
    // blanks falls back to "NAM Model". The differing sizes, negative ones included, must arrive
    // unchanged.
    slot.loadModelData (bytes, "My Amp.NAM", 0.5);
    slot.loadModelData (bytes, "My Amp.NAM", -1.0);
    slot.loadModelData (bytes, "   ", -2.0);

    ASSERT_EQ (slot.loadedFiles.size(), 3u);
    EXPECT_EQ (slot.loadedFiles[0].getFileName(), "My Amp.nam");
    EXPECT_EQ (slot.loadedFiles[1].getFileName(), "My Amp2.nam");
    EXPECT_EQ (slot.loadedFiles[2].getFileName(), "NAM Model.nam");
    EXPECT_EQ (slot.loadedFiles[0].getParentDirectory(), Access::getReloadFolder());
    EXPECT_EQ (slot.loadedSizes, (std::vector<double> { 0.5, -1.0, -2.0 }));

    // Reading the file back shows that it holds exactly the bytes passed in.
    juce::MemoryBlock written;
    slot.loadedFiles[0].loadFileAsData (written);
    EXPECT_EQ (written, bytes);

    // Empty data writes nothing and loads nothing.
    slot.loadModelData ({}, "Empty", -1.0);
    EXPECT_EQ (slot.loadedFiles.size(), 3u);
}

TEST_F (AccessLoadModelDataTest, ReloadLoadsTheCurrentBytesUnderTheCurrentName)
{
    FakeModelSlot slot;
    // The slot has no bytes yet, so there is nothing to reload and loadModelFile must not be
    // reached.
    slot.reloadModelWithSize (0.25);
    EXPECT_TRUE (slot.loadedFiles.empty());

    slot.name = "Lead";
    slot.data = textBlock ("{\"architecture\":\"SlimmableContainer\"}");
    slot.reloadModelWithSize (0.25);
    ASSERT_EQ (slot.loadedFiles.size(), 1u);
    EXPECT_EQ (slot.loadedFiles[0].getFileName(), "Lead.nam");
    EXPECT_EQ (slot.loadedSizes[0], 0.25);
    EXPECT_TRUE (slot.isCurrentModelSlimmable());
}

TEST (AccessTest, SlimmableContainerTest)
{
    // The cases fix these rules: the architecture name is compared without surrounding blanks but
    // with its case; a "slimmable" key counts at any tested depth inside "config", through objects
    // and arrays; its value may be 0 but not null; the same key outside "config" doesn't count;
    // and the root must be an object, not an array holding one.
    const std::pair<const char*, bool> cases[] = {
        { R"({"architecture": "SlimmableContainer"})", true },
        { R"({"architecture": "  SlimmableContainer "})", true },
        { R"({"architecture": "WaveNet", "config": {"layers": [{"slimmable": {"method": "x"}}]}})", true },
        { R"({"architecture": "WaveNet", "config": [[{"slimmable": 0}]]})", true },
        { R"({"architecture": "slimmablecontainer"})", false },
        { R"({"config": {"slimmable": null}})", false },
        { R"([{"architecture": "SlimmableContainer"}])", false },
        { R"({"slimmable": true, "config": {}})", false },
        { "not json", false },
    };

    // Text that doesn't parse becomes a void var, so the last case checks that a value which is no
    // object is answered with false.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (Access::isSlimmableContainer (juce::JSON::parse (juce::String (text))), expected) << text;
}

TEST (SwitchableModelAccessTest, DetachedAdapterAnswersDefaultsAndLoadsNothing)
{
    SwitchableModelAccess adapter;
    // With no target the estimate is -1, while the sample rate and the total latency are 0.
    EXPECT_EQ (adapter.getPdcEstimateSamples(), -1);
    EXPECT_TRUE (adapter.getCurrentModel().name.isEmpty());
    EXPECT_TRUE (adapter.getCurrentModel().data.isEmpty());
    EXPECT_FALSE (adapter.hasModel());
    EXPECT_EQ (adapter.getModelSampleRate(), 0.0);
    // Without a target or handlers both calls must simply return.
    adapter.loadModelFile (juce::File ("/nonexistent.nam"), -1.0);
    adapter.clearModel();

    RecordingModelListener listener;
    // Even a detached adapter reports at once to a new listener: an empty model and a latency of
    // 0, with itself as the source.
    adapter.addListener (&listener);
    ASSERT_EQ (listener.sources.size(), 1u);
    EXPECT_EQ (listener.sources[0], &adapter);
    EXPECT_EQ (listener.latencies, (std::vector<int> { 0 }));
    adapter.removeListener (&listener);
}

TEST (SwitchableModelAccessTest, ForwardsToTheTargetOrToTheHandlers)
{
    FakeModelSlot slot;
    SwitchableModelAccess adapter;
    adapter.attachTo (&slot);

    // 46, 34 and true are the fake slot's fixed answers, so they can only come from the target.
    EXPECT_EQ (adapter.getTotalLatencySamples(), 46);
    EXPECT_EQ (adapter.getPdcOffsetSamples (true), 34);
    EXPECT_TRUE (adapter.isResampling());

    adapter.clearModel();
    EXPECT_EQ (slot.clears, 1);

    // Without a reload handler the reload goes to the target's own reload.
    slot.name = "x";
    slot.data = textBlock ("{}");
    adapter.reloadModelWithSize (0.5);
    EXPECT_EQ (slot.loadedSizes.back(), 0.5);

    int fileCalls = 0, clearCalls = 0;
    // The first handler takes file loads and the third takes clears. Once set, they replace the
    // target: its load count stays as it was and its clears stay at the 1 from before.
    adapter.setHandlers ([&] (const juce::File&, double) { ++fileCalls; }, nullptr, [&] { ++clearCalls; }, nullptr);
    const auto loadsBefore = slot.loadedFiles.size();
    adapter.loadModelFile (juce::File ("/x.nam"), -1.0);
    adapter.clearModel();
    EXPECT_EQ (fileCalls, 1);
    EXPECT_EQ (clearCalls, 1);
    EXPECT_EQ (slot.loadedFiles.size(), loadsBefore);
    EXPECT_EQ (slot.clears, 1);
    adapter.attachTo (nullptr);
    // The reload above went through the slot's own reload, which writes a temporary file, and this
    // test has no fixture to remove it.
    Access::getReloadFolder().deleteRecursively();
}

TEST (SwitchableModelAccessTest, TransitionMarkAndReattachmentNotifyTheListeners)
{
    FakeModelSlot rigA, rigB;
    rigB.name = "B";
    SwitchableModelAccess adapter;
    adapter.attachTo (&rigA);

    RecordingModelListener listener;
    adapter.addListener (&listener);
    // Drops the reports made on registration, so the counts below cover only the transition mark.
    listener = {};

    // Only a change of the mark notifies: two calls with true give one report, and the later false
    // gives the second. While it is set, isLoading() is true although the slot itself answers
    // false.
    adapter.setTransitionPending (true);
    adapter.setTransitionPending (true);
    EXPECT_EQ (listener.sources.size(), 1u);
    EXPECT_TRUE (adapter.isLoading());
    EXPECT_TRUE (listener.latencies.empty());
    adapter.setTransitionPending (false);
    EXPECT_EQ (listener.sources.size(), 2u);
    EXPECT_FALSE (adapter.isLoading());

    // The same target again does nothing; another one reports its state once.
    listener = {};
    adapter.attachTo (&rigA);
    EXPECT_TRUE (listener.sources.empty());
    adapter.attachTo (&rigB);
    EXPECT_EQ (listener.names, (std::vector<juce::String> { "B" }));
    // rigB already calls back while the adapter registers with it, yet the listener must hear of
    // the new target only once.
    EXPECT_EQ (listener.latencies.size(), 1u);
    EXPECT_EQ (listener.latencySources, (std::vector<Access*> { &adapter }));
    // The adapter has left the old target and registered exactly once with the new one.
    EXPECT_EQ (rigA.listeners.size(), 0);
    EXPECT_EQ (rigB.listeners.size(), 1);

    // The target's own notifications reach the listeners with the adapter as the source.
    listener = {};
    rigB.announce();
    EXPECT_EQ (listener.sources, (std::vector<Access*> { &adapter }));

    // Adding the same listener twice keeps one registration but reports again.
    adapter.addListener (&listener);
    // Discards the report made by the repeated registration; a second entry after the next
    // announcement would mean that the listener was registered twice.
    listener = {};
    rigB.announce();
    EXPECT_EQ (listener.sources.size(), 1u);
    adapter.removeListener (&listener);
    adapter.attachTo (nullptr);
}

// Its answers differ by method, so a result shows which one was reached: length 7 for a file load,
// 9 for either check, and a failure with a message for a data load.
class FakeImpulseSlot : public CabImpulseAccess
{
public:
    LoadResult loadImpulseResponseFile (const juce::File&) override { return { true, {}, 7 }; }
    LoadResult loadImpulseResponseData (const juce::MemoryBlock&, const juce::String&, const juce::File&) override
    {
        return { false, "The impulse response data is empty.", 0 };
    }
    LoadResult checkImpulseResponseFile (const juce::File&) override { return { true, {}, 9 }; }
    LoadResult checkImpulseResponseData (const juce::MemoryBlock&) override { return { true, {}, 9 }; }
    void clearImpulseResponse() override { ++clears; }
    CurrentImpulseResponse getCurrentImpulseResponse() override { return { "Cab", {}, "/ir.wav" }; }
    bool hasImpulseResponse() override { return true; }
    bool wasRestoredFromState() override { return true; }

    void addListener (Listener* l) override
    {
        listeners.add (l);
        l->impulseResponseChanged (*this, getCurrentImpulseResponse());
    }

    void removeListener (Listener* l) override { listeners.remove (l); }

    int clears = 0;
    juce::ListenerList<Listener> listeners;
};

struct RecordingImpulseListener : CabImpulseAccess::Listener
{
    void impulseResponseChanged (CabImpulseAccess& source, const CabImpulseAccess::CurrentImpulseResponse& response) override
    {
        sources.push_back (&source);
        names.push_back (response.name);
    }

    std::vector<CabImpulseAccess*> sources;
    std::vector<juce::String> names;
};

TEST (SwitchableImpulseAccessTest, FollowsItsTargetAndRebroadcastsAsItself)
{
    SwitchableImpulseAccess adapter;
    // A detached adapter reports failure but gives no message.
    EXPECT_FALSE (adapter.loadImpulseResponseFile (juce::File ("/a.wav")).success);
    EXPECT_TRUE (adapter.loadImpulseResponseFile (juce::File ("/a.wav")).message.isEmpty());
    EXPECT_FALSE (adapter.hasImpulseResponse());

    RecordingImpulseListener listener;
    adapter.addListener (&listener);
    EXPECT_EQ (listener.names, (std::vector<juce::String> { "" }));

    FakeImpulseSlot slot;
    adapter.attachTo (&slot);
    EXPECT_EQ (listener.names.back(), "Cab");
    EXPECT_EQ (listener.sources.back(), &adapter);
    EXPECT_EQ (adapter.loadImpulseResponseFile (juce::File ("/a.wav")).audibleLengthSamples, 7);
    EXPECT_EQ (adapter.checkImpulseResponseData ({}).audibleLengthSamples, 9);
    EXPECT_TRUE (adapter.wasRestoredFromState());
    EXPECT_EQ (adapter.getCurrentImpulseResponse().path, "/ir.wav");

    int handled = 0;
    // Only file loads get a handler, so the length is now 1 instead of the slot's 7. The two null
    // handlers leave data loads and clears with the target, as the slot's own message and its
    // clear count show.
    adapter.setHandlers ([&] (const juce::File&) {
        ++handled;
        return CabImpulseAccess::LoadResult { true, {}, 1 };
    }, nullptr, nullptr);
    EXPECT_EQ (adapter.loadImpulseResponseFile (juce::File ("/b.wav")).audibleLengthSamples, 1);
    EXPECT_EQ (handled, 1);
    EXPECT_EQ (adapter.loadImpulseResponseData ({}, "x", {}).message, "The impulse response data is empty.");
    adapter.clearImpulseResponse();
    EXPECT_EQ (slot.clears, 1);

    slot.listeners.call ([&slot] (CabImpulseAccess::Listener& l) { l.impulseResponseChanged (slot, slot.getCurrentImpulseResponse()); });
    EXPECT_EQ (listener.sources.back(), &adapter);
    // The listener and the slot are declared after the adapter and so are destroyed before it;
    // both are unhooked here while they still exist.
    adapter.removeListener (&listener);
    adapter.attachTo (nullptr);
}

} // namespace
