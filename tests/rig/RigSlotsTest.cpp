// The rig's slots through their access objects: loads from files and data blocks, clears,
// queries, saves, listeners on the message thread, load failures, the slimmable size rule,
// the impulse-response slots' offsets and flags, and the switchable adapters following the
// rig that plays.

#include "RigTestFixture.h"

#include "PipeWatchdog.h"

#include "rig/EngineStateTree.h"
#include "rig/ParameterIds.h"
#include "rig/SwitchableImpulseAccess.h"
#include "rig/SwitchableModelAccess.h"

#include <cstring>
#include <thread>

namespace
{

using namespace rigtest;
namespace ids = Karvo::Pelorin::ParameterIds;
using Karvo::NeuralAmpLoader::Access;
using Karvo::Pelorin::CabImpulseAccess;

// Records callbacks in order of arrival, one vector per argument, so a test can check how many
// came, from which access object and with what values. sources, names and sizes grow together, and
// latencySources and latencies grow together but separately from them. Of the model's bytes only
// the size is kept.
struct ModelEvents : Access::Listener
{
    void currentModelChanged (Access& source, const Access::CurrentModel& model) override
    {
        // The check sits inside the callback so that a delivery on a loader thread fails the test.
        // The vectors have no lock, so they rely on the callbacks and the test body sharing the
        // message thread.
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        sources.push_back (&source);
        names.push_back (model.name);
        sizes.push_back (model.data.getSize());
    }

    void latencyChanged (Access& source, int samples) override
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        latencySources.push_back (&source);
        latencies.push_back (samples);
    }

    // Assigning a fresh object empties all five vectors in one step and would cover a vector added
    // later. The recorder keeps its address, so its registration as a listener stands.
    void clear() { *this = ModelEvents(); }

    std::vector<Access*> sources, latencySources;
    std::vector<juce::String> names;
    std::vector<size_t> sizes;
    std::vector<int> latencies;
};

// Has no clear(), so the tests compare running totals: the callback made on registration is number
// one, and the changes count on from there.
struct ImpulseEvents : CabImpulseAccess::Listener
{
    void impulseResponseChanged (CabImpulseAccess& source, const CabImpulseAccess::CurrentImpulseResponse& response) override
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        sources.push_back (&source);
        names.push_back (response.name);
    }

    std::vector<CabImpulseAccess*> sources;
    std::vector<juce::String> names;
};

// Gives each test a prepared rig and a folder of its own, so files written by one test cannot be
// found by another.
class RigSlotsTest : public RigTest
{
protected:
    // A test that needs another block size or rate calls prepare again with its own values, such
    // as 128 and 96000.0.
    RigSlotsTest() { prepare(); }

    // Content already under that name is replaced, not appended to. The name matters for file
    // loads, because the slot takes the model's name from it without the extension: "Slot
    // Model.nam" becomes "Slot Model".
    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // Must stay declared before folder, whose initialiser reads it; members are initialised in
    // order of declaration.
    juce::TemporaryFile scratch;
    // TemporaryFile only chooses an unused path. The lambda turns that path into a directory,
    // before the test body can write to it.
    juce::File folder = [this] {
        auto dir = scratch.getFile();
        dir.createDirectory();
        return dir;
    }();

    // Deletes the folder with its contents while scratch still exists. The destructor of scratch
    // runs after this body and deletes without recursion, so it could not remove a folder that
    // still held files.
    ~RigSlotsTest() override { folder.deleteRecursively(); }
};

// Takes each slot through one cycle: load from a file, replace from memory, clear, clear again.
// All three slots belong to the same rig, and each one is left empty and without the listener
// before the next begins.
TEST_F (RigSlotsTest, EachModelSlotLoadsFromFilesAndDataAndTellsItsListeners)
{
    for (auto which : { Rig::amp, Rig::pedal, Rig::cab })
    {
        auto& access = slot (which);
        ModelEvents events;
        // Registering calls the listener back at once with the present state: one model callback
        // with no data and one latency callback. They are checked and then dropped, so that later
        // counts hold only what the loads cause.
        access.addListener (&events);
        ASSERT_EQ (events.sources.size(), 1u);
        EXPECT_EQ (events.sources[0], &access);
        EXPECT_EQ (events.sizes[0], 0u);
        EXPECT_EQ (events.latencies.size(), 1u);
        events.clear();

        // The model runs at 44100 while the rig runs at 48000, so the slot has to resample and
        // reports a latency above zero although the model's own delay is 0.
        const auto bytes = identityModel (44100.0, 0);
        const auto file = writeFile ("Slot Model.nam", bytes);
        access.loadModelFile (file, -1.0);
        // No message has been pumped yet, so this holds only if the slot is marked as loading
        // before loadModelFile returns.
        EXPECT_TRUE (access.isLoading());
        ASSERT_TRUE (pumpUntil ([&] { return access.hasModel() && ! access.isLoading(); }));
        settle();

        EXPECT_EQ (access.getCurrentModel().name, "Slot Model");
        EXPECT_EQ (access.getCurrentModel().data, bytes);
        EXPECT_EQ (access.getModelSampleRate(), 44100.0);
        EXPECT_TRUE (access.isResampling());
        EXPECT_GT (access.getModelLatencySamples(), 0);
        EXPECT_EQ (access.getTotalLatencySamples(), access.getModelLatencySamples());
        // 50000 samples at the model's rate, converted to the rig's: 50000 * 48000 / 44100 gives
        // 54421 in integer division. The product is 2,400,000,000, which is too large for a 32-bit
        // int, hence the LL.
        EXPECT_GE (access.getLatencyCapacitySamples(), 50000LL * 48000 / 44100);
        EXPECT_FALSE (access.wasRestoredFromState());
        EXPECT_FALSE (rig->hasLoadFailure());
        ASSERT_FALSE (events.names.empty());
        EXPECT_EQ (events.names.back(), "Slot Model");
        for (auto* source : events.sources)
            EXPECT_EQ (source, &access);

        // A data block replaces it under its own name.
        const auto other = identityModel (48000.0, 3);
        access.loadModelData (other, "From Memory", -2.0);
        // Waits for the name because hasModel() is already true from the first model and would not
        // show that the second has arrived.
        ASSERT_TRUE (pumpUntil ([&] { return access.getCurrentModel().name == "From Memory" && ! access.isLoading(); }));
        EXPECT_EQ (access.getCurrentModel().data, other);
        EXPECT_FALSE (access.isResampling());
        // The model delays by 3 samples. The slot estimates those 3, and the finished load has
        // also written them into the slot's offset.
        EXPECT_EQ (access.getPdcEstimateSamples(), 3);
        EXPECT_EQ (access.getPdcOffsetSamples (false), 3);

        // Clearing empties it, resets its offset and says so.
        events.clear();
        access.clearModel();
        // Waits for the notification instead of reading the state straight after the clear, then
        // settles so that late callbacks arrive before the checks.
        ASSERT_TRUE (pumpUntil ([&] { return ! events.sources.empty(); }));
        settle (100);
        EXPECT_FALSE (access.hasModel());
        EXPECT_TRUE (access.getCurrentModel().data.isEmpty());
        EXPECT_EQ (access.getPdcOffsetSamples (false), 0);
        // An empty slot has an estimate of -1, which keeps it apart from a real estimate of 0.
        EXPECT_EQ (access.getPdcEstimateSamples(), -1);
        EXPECT_FALSE (events.sources.empty());

        // Clearing an empty, idle slot tells nobody.
        events.clear();
        access.clearModel();
        settle();
        EXPECT_TRUE (events.sources.empty());
        // events lives for one pass of the loop and the access object for longer, so the listener
        // has to be taken off before the pass ends.
        access.removeListener (&events);
    }
}

// Loads a good model first, so that each refusal on the amp slot has something to keep. The pedal
// slot stays empty and shows that paths which are not regular files start nothing.
TEST_F (RigSlotsTest, FailedLoadsKeepThePreviousModelAndAreSeen)
{
    ASSERT_TRUE (loadModel (Rig::amp, identityModel(), "good"));
    EXPECT_FALSE (rig->hasLoadFailure());

    // The text is valid JSON, so it is refused for its content and not for its syntax.
    const juce::String text ("{ \"version\": \"0.5.4\", \"architecture\": \"NoSuchThing\" }");
    slot (Rig::amp).loadModelData ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, "bad", -2.0);
    ASSERT_TRUE (pumpUntil ([&] { return ! slot (Rig::amp).isLoading(); }));
    EXPECT_TRUE (rig->hasLoadFailure());
    EXPECT_EQ (slot (Rig::amp).getCurrentModel().name, "good");
    EXPECT_TRUE (slot (Rig::amp).hasModel());

    // A valid model padded past 32 MB is refused before anything parses it, from a file
    // left to the rig to size (which reads it for its size) as from one with a size.
    auto padded = identityModel();
    // 32u << 20 is 33,554,432 bytes, and the one added byte puts the file just over the limit. The
    // space past the model is filled with blanks, which JSON allows after the last bracket, so the
    // size is the only reason left to refuse it.
    padded.setSize ((32u << 20) + 1, true);
    std::memset (static_cast<char*> (padded.getData()) + identityModel().getSize(), ' ', padded.getSize() - identityModel().getSize());
    const auto large = writeFile ("Large.nam", padded);
    for (const double size : { -1.0, -2.0 })
    {
        slot (Rig::amp).loadModelFile (large, size);
        ASSERT_TRUE (pumpUntil ([&] { return ! slot (Rig::amp).isLoading(); }));
        EXPECT_TRUE (rig->hasLoadFailure());
        EXPECT_EQ (slot (Rig::amp).getCurrentModel().name, "good");
    }

    // A missing file or a folder loads nothing and changes no engine.
    slot (Rig::pedal).loadModelFile (folder.getChildFile ("missing.nam"), -1.0);
    slot (Rig::pedal).loadModelFile (folder, -1.0);
    // There is no change to wait for when nothing should happen, so the test gives a wrong load
    // time to show itself and then looks.
    settle();
    EXPECT_FALSE (slot (Rig::pedal).hasModel());
    EXPECT_FALSE (slot (Rig::pedal).isLoading());

    // Nor does a pipe or a device named like a model, and neither the size probe nor the
    // loader waits on the one or reads the other without end.
    const pipewatchdog::PipeWatchdog pipe (folder.getChildFile ("pipe.nam"));
    ASSERT_TRUE (pipe.wasMade());
    // Reading /dev/zero never reaches an end, so code that reads to the end to learn the size
    // would not return. The link gives the device a name with a model's extension.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.nam"), true));
    slot (Rig::pedal).loadModelFile (folder.getChildFile ("pipe.nam"), Access::sizeFromLiteParameter);
    slot (Rig::pedal).loadModelFile (folder.getChildFile ("zero.nam"), Access::sizeFromLiteParameter);
    settle();
    EXPECT_FALSE (slot (Rig::pedal).hasModel());
    EXPECT_FALSE (slot (Rig::pedal).isLoading());
    EXPECT_FALSE (pipe.hadToRelease()) << "the load waited on the pipe";
}

TEST_F (RigSlotsTest, ClearingASlotWhoseLoadIsRunningCancelsIt)
{
    ModelEvents events;
    slot (Rig::cab).addListener (&events);
    slot (Rig::cab).loadModelData (identityModel (48000.0, 2000), "slow", -2.0);
    // Drops the callbacks made on registration, and anything the load has sent so far, so the
    // recorder holds what follows the clear.
    events.clear();
    slot (Rig::cab).clearModel();
    ASSERT_TRUE (pumpUntil ([&] { return ! slot (Rig::cab).isLoading() && ! events.sources.empty(); }));
    // Leaves a load that was not cancelled the time to finish and put "slow" into the slot after
    // all.
    settle (300);
    EXPECT_FALSE (slot (Rig::cab).hasModel());
    EXPECT_FALSE (slot (Rig::cab).isLoading());
    EXPECT_FALSE (events.sources.empty());
    // The last name the listeners hear is the empty one, so none of them is left showing the
    // cancelled model.
    EXPECT_EQ (events.names.back(), "");
    slot (Rig::cab).removeListener (&events);
}

// Holds the loader inside a load, releases the rig around it, then prepares at other settings and
// expects the model to arrive without being asked for again. The latency shows which settings it
// was built for.
TEST_F (RigSlotsTest, AModelLoadThatAReleaseCutsShortIsFinishedAfterTheNextPrepareAtItsSettings)
{
    const auto bytes = identityModel (44100.0, 12);
    const auto file = writeFile ("cut short.nam", bytes);

    // What the slot reports for the model loaded into a rig prepared at 96 kHz and 128.
    Rig reference (host.parameters);
    reference.prepareToPlay (128, 96000.0);
    reference.getModelAccess (Rig::pedal).loadModelData (bytes, "reference", Access::notSlimmable);
    ASSERT_TRUE (pumpUntil ([&] { return reference.getModelAccess (Rig::pedal).hasModel() && reference.isFullyLoaded(); }));
    const int expectedLatency = reference.getModelAccess (Rig::pedal).getModelLatencySamples();
    reference.releaseResources();

    for (const bool fromFile : { false, true })
    {
        SCOPED_TRACE (fromFile ? "from a file" : "from bytes");
        // A new rig for each pass means the second pass cannot find the first one's model. It
        // starts at 64 and 48000.0, on purpose not the settings used after the release.
        rig = std::make_unique<Rig> (host.parameters);
        prepare (64, 48000.0);

        // The release comes while the loader thread is on the load.
        juce::WaitableEvent started { true }, letGo { true };
        // Runs on the loader thread, tells the test that the load has begun and parks there until
        // letGo. The ten-second limits keep a failure from hanging the run.
        rig->setModelLoadStartFunctionForTesting (Rig::pedal, [&] (const juce::File&) {
            started.signal();
            letGo.wait (10000);
        });

        if (fromFile)
            slot (Rig::pedal).loadModelFile (file, Access::notSlimmable);
        else
            slot (Rig::pedal).loadModelData (bytes, "cut short", Access::notSlimmable);

        ASSERT_TRUE (started.wait (10000));
        // letGo is signalled only after this returns, so the release happens while the loader is
        // surely still inside the load.
        rig->releaseResources();
        letGo.signal();
        // The hook refers to started and letGo, which end with this pass, so it has to be removed
        // before the next prepare starts the load again.
        rig->setModelLoadStartFunctionForTesting (Rig::pedal, nullptr);
        settle();
        EXPECT_FALSE (slot (Rig::pedal).hasModel());

        prepare (128, 96000.0);
        ASSERT_TRUE (pumpUntil ([&] { return slot (Rig::pedal).hasModel() && ! slot (Rig::pedal).isLoading() && rig->isFullyLoaded(); }));
        EXPECT_FALSE (rig->hasLoadFailure());
        EXPECT_TRUE (juce::MemoryBlock (slot (Rig::pedal).getCurrentModel().data) == bytes);
        // The file's name without its extension equals the name given with the bytes, so one
        // expectation serves both passes.
        EXPECT_EQ (slot (Rig::pedal).getCurrentModel().name, "cut short");
        // The resampler's latency depends on the rig's rate, so a match with the reference shows a
        // build for 96000.0 and not for the first 48000.0.
        EXPECT_EQ (slot (Rig::pedal).getModelLatencySamples(), expectedLatency);
        EXPECT_TRUE (slot (Rig::pedal).isResampling());
    }
}

TEST_F (RigSlotsTest, SlimmableModelsFollowTheLiteParameter)
{
    const auto slimmable = catalogueModel ("slimmable_wavenet");
    // A precondition: with a model that has no sizes, the percentages below would mean nothing.
    ASSERT_TRUE (Access::isSlimmableContainer (juce::JSON::parse (slimmable.toString())));

    host.set (ids::lite, 1.0f);
    ASSERT_TRUE (loadModel (Rig::amp, slimmable, "slim", -1.0));
    EXPECT_EQ (slot (Rig::amp).getSlimmableSizePercent(), 100.0f);
    EXPECT_TRUE (slot (Rig::amp).isCurrentModelSlimmable());

    // `lite` off (a change on the message thread) reloads the slot at its smallest size.
    host.set (ids::lite, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return slot (Rig::amp).getSlimmableSizePercent() == 0.0f && ! slot (Rig::amp).isLoading(); }));

    // An explicit size is used as given and does not follow `lite`.
    ASSERT_TRUE (loadModel (Rig::pedal, slimmable, "slim", 0.25));
    // The size is given as a fraction and reported in percent: 0.25 comes back as 25.
    EXPECT_EQ (slot (Rig::pedal).getSlimmableSizePercent(), 25.0f);
    host.set (ids::lite, 1.0f);
    // The amp slot reaching 100 proves that the parameter change has been acted on. Only then does
    // the pedal's unchanged 25 mean that it ignores the parameter.
    ASSERT_TRUE (pumpUntil ([&] { return slot (Rig::amp).getSlimmableSizePercent() == 100.0f && ! slot (Rig::amp).isLoading(); }));
    settle (200);
    EXPECT_EQ (slot (Rig::pedal).getSlimmableSizePercent(), 25.0f);
    EXPECT_FALSE (slot (Rig::pedal).isLoading());
    EXPECT_EQ (slot (Rig::amp).getSlimmableSizePercent(), 100.0f);

    // -2: no size at all.
    ASSERT_TRUE (loadModel (Rig::cab, slimmable, "slim", -2.0));
    // A slot at its smallest size also reports 0, so this number alone does not tell the two cases
    // apart.
    EXPECT_EQ (slot (Rig::cab).getSlimmableSizePercent(), 0.0f);
    host.set (ids::lite, 0.0f);
}

TEST_F (RigSlotsTest, SavingWritesExactlyTheModelBytes)
{
    const auto bytes = identityModel (48000.0, 2);
    ASSERT_TRUE (loadModel (Rig::pedal, bytes));
    // The target already holds 100000 zero bytes. If the save left any of them behind, the
    // comparison with the model's bytes would fail.
    const auto target = writeFile ("existing.nam", juce::MemoryBlock (100000, true));
    ASSERT_TRUE (rig->writeCurrentModelToFile (Rig::pedal, target));
    juce::MemoryBlock written;
    target.loadFileAsData (written);
    EXPECT_EQ (written, bytes);
    // The cab slot is empty, so there is nothing to write and the call reports false.
    EXPECT_FALSE (rig->writeCurrentModelToFile (Rig::cab, target));
}

TEST_F (RigSlotsTest, ImpulseSlotsResetTheirOffsetAndNotifyOnSuccessOnly)
{
    ImpulseEvents events;
    auto& cabAccess = rig->getCabImpulseAccess();
    cabAccess.addListener (&events);
    ASSERT_EQ (events.names.size(), 1u);
    EXPECT_EQ (events.sources[0], &cabAccess);
    EXPECT_TRUE (events.names[0].isEmpty());

    // A value other than 0, so that the reset made by a successful load can be seen.
    host.set (ids::cabPdcOffset, 120.0f);
    const auto file = writeFile ("cab.wav", unitImpulseResponse());
    // Unlike a model load this one is finished when it returns: the result, the reset offset and
    // the second notification are all checked without running the message loop.
    auto result = cabAccess.loadImpulseResponseFile (file);
    ASSERT_TRUE (result.success);
    EXPECT_EQ (host.get (ids::cabPdcOffset), 0.0f);
    EXPECT_EQ (events.names.size(), 2u);
    EXPECT_EQ (cabAccess.getCurrentImpulseResponse().path, file.getFullPathName());
    EXPECT_TRUE (cabAccess.hasImpulseResponse());
    // With a response loaded, the cab slot's estimate is 0 and no longer the -1 of an empty slot.
    EXPECT_EQ (slot (Rig::cab).getPdcEstimateSamples(), 0);

    // A failing load leaves the offset and the listeners alone.
    host.set (ids::cabPdcOffset, 120.0f);
    const auto junk = writeFile ("junk.wav", juce::MemoryBlock ("not audio", 9));
    result = cabAccess.loadImpulseResponseFile (junk);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, "The selected impulse response file could not be decoded.");
    EXPECT_EQ (host.get (ids::cabPdcOffset), 120.0f);
    EXPECT_EQ (events.names.size(), 2u);
    EXPECT_EQ (cabAccess.loadImpulseResponseData ({}, "empty", {}).message, "The impulse response data is empty.");

    // A check touches nothing.
    EXPECT_TRUE (cabAccess.checkImpulseResponseFile (file).success);
    EXPECT_FALSE (cabAccess.checkImpulseResponseData (juce::MemoryBlock ("x", 1)).success);
    EXPECT_EQ (events.names.size(), 2u);

    // Clearing an empty pedal slot still resets its offset and notifies.
    ImpulseEvents pedalEvents;
    auto& pedalAccess = rig->getPedalImpulseAccess();
    pedalAccess.addListener (&pedalEvents);
    host.set (ids::pedalPdcOffset, 33.0f);
    // Differs from clearModel, which tells nobody when the slot is already empty.
    pedalAccess.clearImpulseResponse();
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 0.0f);
    EXPECT_EQ (pedalEvents.names.size(), 2u);
    EXPECT_EQ (pedalEvents.sources.back(), &pedalAccess);

    // A notification asked for off the message thread arrives on it later.
    std::thread ([&] { pedalAccess.clearImpulseResponse(); }).join();
    EXPECT_EQ (pedalEvents.names.size(), 2u);
    ASSERT_TRUE (pumpUntil ([&] { return pedalEvents.names.size() == 3u; }));

    cabAccess.removeListener (&events);
    pedalAccess.removeListener (&pedalEvents);
    host.set (ids::cabPdcOffset, 0.0f);
}

TEST_F (RigSlotsTest, NotificationsPostedBeforeTheRigIsDestroyedAreDropped)
{
    ModelEvents events;
    slot (Rig::amp).addListener (&events);
    events.clear();

    // A load's notifications come from the loader thread, a delay-compensation write from
    // another thread; the rig goes before the message loop runs them.
    slot (Rig::amp).loadModelData (identityModel (48000.0, 1), "in flight", -2.0);
    // Joined so that the write has been posted before the rig goes. The loop is not run in
    // between, so the message is still queued when the rig is destroyed.
    std::thread ([&] { rig->setPdcOffsetSamplesAsync (Rig::amp, 5); }).join();
    rig->releaseResources(); // tells the listeners at once, on this thread
    events.clear();
    rig.reset();
    // Runs the queued messages with the rig gone. They must neither call the listener nor write 5
    // to the offset, whose parameter belongs to the host and outlives the rig.
    drainMessages();
    EXPECT_TRUE (events.sources.empty());
    EXPECT_NE (host.get (ids::ampPdcOffset), 5.0f);
    host.set (ids::ampPdcOffset, 0.0f);
}

// Listeners register with the adapters once and stay there while the adapters move from the
// fixture's rig to a second one.
TEST_F (RigSlotsTest, SwitchableAdaptersFollowTheActiveRig)
{
    Rig rigB (host.parameters);
    rigB.prepareToPlay (64, 48000.0);
    Karvo::Pelorin::SwitchableModelAccess ampAdapter;
    Karvo::Pelorin::SwitchableImpulseAccess cabAdapter;
    ampAdapter.attachTo (&rig->getModelAccess (Rig::amp));
    cabAdapter.attachTo (&rig->getCabImpulseAccess());

    ModelEvents events;
    ImpulseEvents impulseEvents;
    ampAdapter.addListener (&events);
    cabAdapter.addListener (&impulseEvents);

    // Without handlers the adapters load into the rig they are attached to.
    ampAdapter.loadModelData (identityModel(), "on A", -2.0);
    // Asks the rig's own slot as well as the adapter, which shows that the load went through to
    // the rig.
    ASSERT_TRUE (pumpUntil ([&] { return slot (Rig::amp).hasModel() && ! ampAdapter.isLoading(); }));
    settle();
    EXPECT_EQ (events.names.back(), "on A");
    // The source is the adapter and not the rig's access object, so a listener can compare it with
    // the object it registered with whichever rig is attached.
    EXPECT_EQ (events.sources.back(), &ampAdapter);
    EXPECT_TRUE (cabAdapter.loadImpulseResponseData (unitImpulseResponse(), "ir on A", {}).success);
    EXPECT_EQ (impulseEvents.names.back(), "ir on A");
    EXPECT_EQ (impulseEvents.sources.back(), &cabAdapter);

    // Re-attached to rig B, they report B's (empty) slots and load there.
    events.clear();
    // Attaching reports the new slot's state at once: one model callback, here with an empty name,
    // and one latency callback.
    ampAdapter.attachTo (&rigB.getModelAccess (Rig::amp));
    cabAdapter.attachTo (&rigB.getCabImpulseAccess());
    EXPECT_EQ (events.names, (std::vector<juce::String> { "" }));
    EXPECT_EQ (events.latencies.size(), 1u);
    EXPECT_FALSE (ampAdapter.hasModel());
    EXPECT_FALSE (cabAdapter.hasImpulseResponse());

    ampAdapter.loadModelData (identityModel(), "on B", -2.0);
    ASSERT_TRUE (pumpUntil ([&] { return rigB.getModelAccess (Rig::amp).hasModel() && ! ampAdapter.isLoading(); }));
    EXPECT_EQ (slot (Rig::amp).getCurrentModel().name, "on A");
    EXPECT_EQ (ampAdapter.getCurrentModel().name, "on B");

    // Notifications of the rig it left do not reach its listeners.
    settle();
    events.clear();
    // Rig A still holds "on A", so this is a real change that its slot announces. An adapter still
    // listening there would pass it on.
    slot (Rig::amp).clearModel();
    settle (100);
    EXPECT_TRUE (events.sources.empty());

    // The recorders are declared after the adapters and so are destroyed before them; they must be
    // removed first.
    ampAdapter.removeListener (&events);
    cabAdapter.removeListener (&impulseEvents);
    ampAdapter.attachTo (nullptr);
    cabAdapter.attachTo (nullptr);
    rigB.releaseResources();
}

TEST_F (RigSlotsTest, ARestoredEstimateIsAppliedOnceWhenTheModelHasBeenBuilt)
{
    // The child a state gets for a load still on its way carries "autoPdcEstimate".
    juce::ValueTree pending ("PluginState");
    juce::ValueTree child ("extdsp_PedalNeuralAmpLoader");
    // The bytes are those of a model with a delay of 9 samples, the value the offset must take
    // once the model is built.
    child.setProperty ("data", Karvo::Pelorin::EngineStateTree::writeEngineState (identityModel (48000.0, 9), "pending", false, -1.0), nullptr);
    pending.appendChild (child, nullptr);

    host.set (ids::pedalPdcOffset, 0.0f);
    rig->setState (pending, false, false);
    ASSERT_TRUE (pumpUntil ([&] { return host.get (ids::pedalPdcOffset) == 9.0f; }));
    EXPECT_TRUE (slot (Rig::pedal).wasRestoredFromState());

    // The tree of a finished load has no such mark: restoring it leaves the offset alone.
    host.set (ids::pedalPdcOffset, 1.0f);
    juce::ValueTree finished ("PluginState");
    rig->getState (finished);
    ASSERT_TRUE (finished.getChildWithName ("extdsp_PedalNeuralAmpLoader").isValid());
    rig->setState (finished, false, false);
    ASSERT_TRUE (pumpUntil ([&] { return slot (Rig::pedal).hasModel() && ! slot (Rig::pedal).isLoading(); }));
    settle (200);
    EXPECT_EQ (host.get (ids::pedalPdcOffset), 1.0f);
    host.set (ids::pedalPdcOffset, 0.0f);
}

// Does without the fixture, whose constructor prepares the rig. JUCE is initialised first and so
// shut down last, after the host and the rig.
TEST (RigLifecycleTest, ABuiltRigThatIsNeverPreparedStartsNoTuner)
{
    juce::ScopedJuceInitialiser_GUI juce;
    hosting::ParameterHost host;
    {
        Rig rig (host.parameters);
        EXPECT_FALSE (rig.getTuner().isThreadRunning());
        EXPECT_TRUE (rig.ownsTuner());
    }
    SUCCEED();
}

} // namespace
