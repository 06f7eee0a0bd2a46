// The controller's slot loads through the plug-in processor's switchable adapters: the
// rig loads asynchronously, so the tests run audio until the adapters' listeners hear the
// new asset, and the processor's session state holds the controller's browser tree.

#include "tests/plugin/PluginTestFixture.h"

#include "library/LibraryStore.h"
#include "library/slots/LibraryAlerts.h"
#include "service/Controller.h"

#include "support/LibraryTestSupport.h"

namespace librarytest
{

using namespace plugintest;

namespace
{

using namespace Karvo::Pelorin::Tone3000;

// Remembers the last model an adapter reported.
struct ModelWatcher : Access::Listener
{
    // Each report replaces the one before, so a test sees the latest model and not how many there
    // were.
    void currentModelChanged (Access&, const Access::CurrentModel& model) override
    {
        name = model.name;
        data = juce::MemoryBlock (model.data); // built, then moved: JUCE assigns an empty block through a null pointer
    }

    juce::String name;
    juce::MemoryBlock data;
};

// Remembers the last impulse response an adapter reported.
struct ImpulseWatcher : Karvo::Pelorin::CabImpulseAccess::Listener
{
    void impulseResponseChanged (Karvo::Pelorin::CabImpulseAccess&, const Karvo::Pelorin::CabImpulseAccess::CurrentImpulseResponse& response) override
    {
        name = response.name;
    }

    juce::String name;
};

// Connects a controller to the adapters of a real processor. The processor belongs to the base
// fixture and outlives the members here, which the pointers in the slot access rely on.
class ControllerRigTest : public PluginTest
{
protected:
    ControllerRigTest()
    {
        // Comes before the controller is made, so that it starts without files left by an earlier
        // test.
        librarytest::clearProgramData();
        prepare();
        runAudio();

        Controller::SlotAccess access;
        access.pedalModel = &adapter (Rig::pedal);
        access.pedalImpulse = &processor->getPedalImpulseAccess();
        access.ampModel = &adapter (Rig::amp);
        access.cabModel = &adapter (Rig::cab);
        access.cabImpulse = &processor->getCabImpulseAccess();
        // The controller is given the processor's own session state, so the tests can read what it
        // writes there through the processor.
        controller = std::make_unique<Controller> (access, &processor->getBrowserSessionState());

        adapter (Rig::amp).addListener (&ampWatcher);
        processor->getCabImpulseAccess().addListener (&cabWatcher);
    }

    // The watchers are unregistered while they and the adapters still exist; the controller then
    // goes before the processor whose adapters it points to.
    ~ControllerRigTest() override
    {
        adapter (Rig::amp).removeListener (&ampWatcher);
        processor->getCabImpulseAccess().removeListener (&cabWatcher);
        controller.reset();
    }

    // Writes into a folder under the test home and replaces a file of the same name. The slot's
    // display name comes from the file name, so "Drive Amp.nam" appears as "Drive Amp".
    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("drops").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    ModelWatcher ampWatcher;
    ImpulseWatcher cabWatcher;
    std::unique_ptr<Controller> controller;
};

TEST_F (ControllerRigTest, aDroppedModelFileReachesThePlayingRigAndTheProjectState)
{
    const auto bytes = delayModel (12);
    controller->loadFileIntoAmpSlot (writeBytes ("Drive Amp.nam", bytes));

    // Waits for the adapter to finish loading as well as for the name, since the rig takes up the
    // model asynchronously.
    ASSERT_TRUE (stepUntil ([&] { return ampWatcher.name == "Drive Amp" && ! adapter (Rig::amp).isLoading(); }));
    EXPECT_EQ (ampWatcher.data, bytes);
    ASSERT_TRUE (settle());
    EXPECT_EQ (adapter (Rig::amp).getCurrentModel().data, bytes);

    const auto tree = processor->getBrowserSessionState().copyTree();
    // The project state keeps both forms, the name without its extension for display and the full
    // file name.
    EXPECT_EQ (tree["currentNamDisplayName"].toString(), "Drive Amp");
    EXPECT_EQ (tree["currentNamFileName"].toString(), "Drive Amp.nam");
    EXPECT_TRUE (alerts.empty());
}

TEST_F (ControllerRigTest, aLibraryImpulseResponseLoadsIntoTheCabAndARefusedOneIsReported)
{
    auto& library = *controller->getLibraryStore();
    Model model;
    model.id = 31;
    model.toneId = 30;
    model.name = "Room";
    model.category = AssetCategory::cab;
    model.gear = "cab";
    model.format = "ir";
    model.modelUrl = "https://cdn.example/room.wav";

    // Stands in for a finished transfer: the bytes are written straight into the library's
    // download file and then promoted, so the model's address is never requested.
    const auto download = library.createTemporaryDownloadFile (model);
    const auto wav = impulseWav (3);
    download.replaceWithData (wav.getData(), wav.getSize());
    ASSERT_TRUE (library.promoteDownload (model, download, {}, {}, "Rooms", ModelCollection::favorites));

    // The model was built before the library held its file, so it passes through applyToModel
    // after the promotion.
    controller->loadLibraryModelIntoSlot (library.applyToModel (model), true);
    ASSERT_TRUE (stepUntil ([&] { return cabWatcher.name.isNotEmpty(); }));
    ASSERT_TRUE (settle());
    EXPECT_TRUE (processor->getCabImpulseAccess().hasImpulseResponse());

    const auto tree = processor->getBrowserSessionState().copyTree();
    // Category, id and name give "Cabs/model-31-Room.wav"; the extension is wav although the
    // format is "ir".
    EXPECT_EQ (tree["currentIrRelativePath"].toString(), "Cabs/model-31-Room.wav");
    // This is the id of the tone, 30, and not that of the model, 31.
    EXPECT_EQ (tree["currentIrToneId"].toString(), "30");

    // A file that is no audio is refused by the slot, which keeps what it had.
    juce::StringArray shown;
    // The presenter holds a reference to the local list, so it is reset below before the list goes
    // out of scope.
    LibraryAlerts::setPresenterForTesting ([&shown] (const juce::String& title, const juce::String&) { shown.add (title); });
    // 9 is the length of the text without its terminating zero.
    controller->loadFileIntoCabSlot (writeBytes ("broken.wav", juce::MemoryBlock ("not audio", 9)));
    ASSERT_TRUE (stepUntil ([&] { return ! shown.isEmpty(); }));
    LibraryAlerts::setPresenterForTesting ({});

    EXPECT_EQ (shown[0], "Impulse Response Not Loaded");
    // The summary still names the impulse response loaded before, so the refusal did not empty the
    // slot.
    EXPECT_EQ (controller->getLoadedCabAssetSummary().fileName, "Room");
}

} // namespace
} // namespace librarytest
