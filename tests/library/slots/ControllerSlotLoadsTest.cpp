/*
 * Loads files, folders and library models into the amp, pedal and cab slots of the fixture's
 * controller. Results show up in three places: the ordered engine calls recorded in `log`, the
 * summaries and pack selections the controller reports, and the publications that listeners count.
 * The effect of a single-file load is checked right after the call, while folder reads, deferred
 * pack steps and alerts need the message loop pumped first. Several tests clear `log.calls`
 * between phases so that an expectation lists only its own phase, and some end by pumping past a
 * coalesced publication that is still due.
 */
#include "support/ControllerFixture.h"
#include "PipeWatchdog.h"

#include "library/LibraryStore.h"
#include "library/LocalLibrary.h"
#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"
#include "service/BrowserStateKeys.h"

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::writeFile;

// The architecture name in the content is what makes a file count as lite-capable: a dropped file
// with this text is logged with -1, one holding just "{}" with -2.
constexpr const char* slimmableText = R"({"architecture": "SlimmableContainer", "config": {}})";

class ControllerSlotLoadsTest : public librarytest::ControllerFixture
{
protected:
    // The default text is valid JSON without architecture or gear, so a file made without a text
    // loads as a plain model. Using a name twice writes to the same path under drops.
    juce::File file (const juce::String& name, const juce::String& text = "{}") { return writeFile (home().getChildFile ("drops/" + name), text); }
};

TEST_F (ControllerSlotLoadsTest, anImpulseResponseOnTheAmpChangesNothingAndOnTheCabReplacesTheModel)
{
    librarytest::PublicationCounter counter;
    controller->addListener (&counter);

    controller->loadFileIntoAmpSlot (file ("room.wav", "RIFF"));
    // The amp's refusal is silent, with neither an engine call nor a publication, so the single
    // view change counted at the end belongs to the cab load alone.
    EXPECT_TRUE (log.calls.isEmpty());
    EXPECT_EQ (counter.viewChanges, 0);

    controller->loadFileIntoCabSlot (file ("room.wav", "RIFF"));
    // The order matters: the impulse response goes in first and the model is cleared after it, so
    // a response that is refused can leave the old model in place.
    EXPECT_EQ (log.calls, juce::StringArray ({ "cabIr loadImpulseResponseData room", "cab clearModel" }));
    EXPECT_EQ (controller->getLoadedCabAssetSummary().fileName, "room.wav");
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::cab).model.format, "ir");
    EXPECT_EQ (counter.viewChanges, 1);
    // The counter lives on this test's stack and the controller belongs to the fixture, so it has
    // to be unregistered before the test returns.
    controller->removeListener (&counter);
}

TEST_F (ControllerSlotLoadsTest, aModelOnThePedalClearsItsImpulseResponseFirst)
{
    controller->loadFileIntoPedalSlot (file ("drive.nam"));
    controller->loadFileIntoPedalSlot (file ("slim.nam", slimmableText));

    // This is the reverse of the cab's order for an impulse response: here the clear comes before
    // the load. It is sent with each model, even though this pedal never held an impulse response.
    EXPECT_EQ (log.calls, juce::StringArray ({ "pedalIr clearImpulseResponse", "pedal loadModelData drive -2",
                                               "pedalIr clearImpulseResponse", "pedal loadModelData slim -1" }));
    const auto summary = controller->getLoadedPedalAssetSummary();
    EXPECT_EQ (summary.displayName, "slim");
    EXPECT_EQ (summary.category, AssetCategory::pedal);
    // The flag follows the file's content, not its name: slim.nam holds the slimmable
    // architecture.
    EXPECT_TRUE (summary.usesLiteParameter);
}

TEST_F (ControllerSlotLoadsTest, ampFilesNamingAFullRigAreAmpAndCab)
{
    // The outer gear_type says "Amp", but the "Full Rig" nested one level deeper decides the
    // category.
    controller->loadFileIntoAmpSlot (file ("rig.nam", R"({"metadata": {"gear_type": "Amp", "nested": {"gear": "Full Rig"}}})"));
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model.category, AssetCategory::ampCabCombo);

    // The full-rig word sits inside the weights, which the gear search skips, so the file stays a
    // plain amp.
    controller->loadFileIntoAmpSlot (file ("head.nam", R"({"weights": [{"gear": "full-rig"}], "metadata": {}})"));
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model.category, AssetCategory::amp);

    // Text that does not parse as JSON offers no gear word, and the category is amp as for any
    // file that names no full rig.
    controller->loadFileIntoAmpSlot (file ("broken.nam", "not json"));
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model.category, AssetCategory::amp);
}

TEST_F (ControllerSlotLoadsTest, aRefusedImpulseResponseIsReportedAndRecordsNothing)
{
    controller->loadFileIntoCabSlot (file ("first.wav", "RIFF"));
    const auto before = controller->getLoadedCabAssetSummary();

    // The verdict is changed only after the first load, so the slot holds something that the
    // refused load could damage.
    cabImpulse.verdict = { false, "The file could not be read as audio.", 0 };
    controller->loadFileIntoCabSlot (file ("broken.wav", "RIFF"));
    // The alert is not there when the load returns; it arrives through the message loop, hence the
    // pumping.
    EXPECT_TRUE (pumpUntil ([this] { return ! alerts.isEmpty(); }));

    EXPECT_EQ (alerts, juce::StringArray ({ "Impulse Response Not Loaded: The file could not be read as audio." }));
    EXPECT_EQ (controller->getLoadedCabAssetSummary(), before);
    // The refused response is attempted but no second "cab clearModel" follows it: the clear
    // depends on the load succeeding.
    EXPECT_EQ (log.calls, juce::StringArray ({ "cabIr loadImpulseResponseData first", "cab clearModel",
                                               "cabIr loadImpulseResponseData broken" }));
}

TEST_F (ControllerSlotLoadsTest, localPacksRecordTheSelectedFileAndStepWithADeferredLoad)
{
    const auto folder = home().getChildFile ("Pack");
    for (const auto* name : { "a.nam", "b.nam", "c.nam", "d.nam" })
        writeFile (folder.getChildFile (name), "{}");
    // Subfolders belong to the pack too. This file makes the count five and, sorted after the four
    // at the top, takes index 4.
    writeFile (folder.getChildFile ("sub/e.nam"), "{}");

    // The preferred file is not in the folder, so the selection falls back to index 0 and a.nam is
    // loaded. The second argument picks the slot: 0 is the amp here, and 2 is the cab in the tests
    // below.
    controller->setLoadedLocalPack (folder, 0, home().getChildFile ("elsewhere.nam"));
    // The pack is built asynchronously. Reading the selection before the build has ended would
    // find no pack.
    ASSERT_TRUE (pumpUntil ([this] { return ! controller->isBuildingLocalPackForTesting (LoadedAssetSlot::amp); }));
    auto selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    ASSERT_TRUE (selection.hasPack);
    EXPECT_FALSE (selection.isTone3000Pack);
    EXPECT_EQ (selection.title, "Pack");
    EXPECT_EQ (selection.models.size(), 5);
    EXPECT_EQ (selection.selectedIndex, 0);
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model.localFilePath, folder.getChildFile ("a.nam"));

    // Three quick steps: each shows at once, only the last loads.
    log.calls.clear();
    // Starting at index 0, three steps of +1 move the shown selection to 3 at once, while the
    // engine has not been called. The load that comes due later is therefore d.nam, with nothing
    // for b.nam or c.nam.
    for (int i = 0; i < 3; ++i)
        controller->schedulePendingSlotLoad (LoadedAssetSlot::amp, 1);
    EXPECT_EQ (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).selectedIndex, 3);
    EXPECT_TRUE (log.calls.isEmpty());

    // Another step's load would be due with the first, before a timer of twice its delay.
    ASSERT_TRUE (pumpUntil ([this] { return ! log.calls.isEmpty(); }));
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100));
    EXPECT_EQ (log.calls, juce::StringArray ({ "amp loadModelData d -2" }));
    selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    EXPECT_EQ (selection.selectedIndex, 3);

    const auto tree = controller->createStateTree();
    // The tree stores the folder and the selected file's path relative to it, so both are needed
    // to find the file again.
    EXPECT_EQ (tree["currentNamLocalPackDirectory"].toString(), folder.getFullPathName());
    EXPECT_EQ (tree["currentNamLocalPackSelectedRelativePath"].toString(), "d.nam");

    // Backwards from the first wraps to the last; out-of-range picks do nothing.
    controller->loadPackModelIntoSlot (LoadedAssetSlot::amp, 0);
    // With five models, index 0 minus 1 wraps to 4, the file in the subfolder.
    controller->schedulePendingSlotLoad (LoadedAssetSlot::amp, -1);
    EXPECT_EQ (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).selectedIndex, 4);
    // The backward step still has a load due. Cancelling it keeps that load from arriving in a
    // later pump, after the checks that follow.
    controller->cancelPendingSlotLoad (LoadedAssetSlot::amp);
    log.calls.clear();
    // Direct picks do not wrap as steps do: -1 lies before the first index and 5 just past the
    // last one, 4, so both are ignored.
    controller->loadPackModelIntoSlot (LoadedAssetSlot::amp, -1);
    controller->loadPackModelIntoSlot (LoadedAssetSlot::amp, 5);
    EXPECT_TRUE (log.calls.isEmpty());

    // A single dropped file ends the pack.
    controller->loadFileIntoAmpSlot (file ("single.nam"));
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).hasPack);

    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100)); // the coalesced publication of the last step runs out
}

// Reading every model of a large folder takes seconds: a picked folder is read off the
// message thread, and what reaches the slot is the newest choice made for it.
TEST_F (ControllerSlotLoadsTest, aPickedFolderIsReadOffTheMessageThreadAndTheNewestChoiceForTheSlotWins)
{
    const auto folderA = home().getChildFile ("Pack A");
    const auto folderB = home().getChildFile ("Pack B");
    const auto folderC = home().getChildFile ("Pack C");
    for (const auto* name : { "a1.nam", "a2.nam" })
        writeFile (folderA.getChildFile (name), "{}");
    // The names pin the order: "B0.nam" sorts before "b1.nam" whatever its case, and the file in
    // the subfolder comes last. All hold slimmable text, so each should be marked lite.
    for (const auto* name : { "b1.nam", "sub/b2.nam", "B0.nam" })
        writeFile (folderB.getChildFile (name), slimmableText);
    writeFile (folderC.getChildFile ("c.nam"), "{}");
    // Appending " lite" to the name lets one list comparison cover the order, the names and the
    // lite flag together.
    const auto namesOf = [] (const juce::Array<Model>& models) {
        juce::StringArray names;
        for (const auto& model : models)
            names.add (model.name + (model.supportsLite ? " lite" : ""));
        return names;
    };

    // The call returns before the folder is read; a second pick for the slot supersedes it.
    controller->setLoadedLocalPack (folderA, 0, {});
    // No message has been pumped yet, so a recorded call here could only come from a read done
    // inside setLoadedLocalPack.
    EXPECT_TRUE (log.calls.isEmpty()) << "the folder was read on the message thread";
    controller->setLoadedLocalPack (folderB, 0, folderB.getChildFile ("sub/b2.nam"));
    ASSERT_TRUE (pumpUntil ([&] { return controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).title == "Pack B"; }));
    // Pack A leaves no trace: its first file is not loaded, not even briefly before pack B
    // arrives.
    EXPECT_EQ (log.calls, juce::StringArray ({ "amp loadModelData b2 -1" }));

    // The same pack, in the same order, as the folder gives when it is read at once.
    const auto selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    EXPECT_EQ (namesOf (selection.models), namesOf (buildLocalPack (folderB, 0)));
    // The literal list backs up the comparison above, which alone would still pass if both ways of
    // reading the folder went wrong in the same manner.
    EXPECT_EQ (namesOf (selection.models), juce::StringArray ({ "B0.nam lite", "b1.nam lite", "sub/b2.nam lite" }));
    // The preferred file sub/b2.nam is in this pack, so its index is selected instead of the
    // first.
    EXPECT_EQ (selection.selectedIndex, 2);

    // A file dropped on the slot while a folder is read is newer: the pack never comes. The
    // cab's folder, picked after, is read after the amp's, so once it is in, the amp's is done.
    log.calls.clear();
    controller->setLoadedLocalPack (folderA, 0, {});
    controller->loadFileIntoAmpSlot (file ("single.nam"));
    controller->setLoadedLocalPack (folderC, 2, {});
    ASSERT_TRUE (pumpUntil ([&] { return controller->getLoadedModelPackSelection (LoadedAssetSlot::cab).title == "Pack C"; }));
    // A finished read may still have a message queued for the amp. Delivering what is posted gives
    // an outdated pack its chance to show up before the log is checked.
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    EXPECT_EQ (log.calls, juce::StringArray ({ "amp loadModelData single -2", "cabIr clearImpulseResponse", "cab loadModelData c -2" }));
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).hasPack);
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100)); // the coalesced publications run out
}

TEST_F (ControllerSlotLoadsTest, foldersWithoutSupportedFilesLeaveTheSlotAlone)
{
    const auto folder = home().getChildFile ("Empty Pack");
    writeFile (folder.getChildFile ("notes.txt"), "x");
    controller->setLoadedLocalPack (folder, 2, {});
    // Nothing is expected to happen, so the test has to wait for the build to end. Checked
    // earlier, the expectations would pass before the folder had been read.
    ASSERT_TRUE (pumpUntil ([this] { return ! controller->isBuildingLocalPackForTesting (LoadedAssetSlot::cab); }));
    EXPECT_TRUE (log.calls.isEmpty());
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::cab).hasPack);
}

TEST_F (ControllerSlotLoadsTest, aPipeOrADeviceChosenForASlotIsRefusedLikeAnUnreadableFileWithoutWaiting)
{
    // Amp and cab are filled first so that a refusal can be compared with a real earlier state.
    // The pedal stays empty and must still be empty at the end.
    controller->loadFileIntoAmpSlot (file ("kept.nam"));
    controller->loadFileIntoCabSlot (file ("kept.wav", "RIFF"));
    const auto ampBefore = controller->getLoadedAmpAssetSummary();
    const auto cabBefore = controller->getLoadedCabAssetSummary();
    log.calls.clear();

    const auto drops = home().getChildFile ("drops");
    // Opening a named pipe for reading normally blocks until a writer appears, so a load that
    // opened one would hang. The watchdogs report afterwards whether a reader had to be released.
    const pipewatchdog::PipeWatchdog model (drops.getChildFile ("pipe.nam"));
    const pipewatchdog::PipeWatchdog impulse (drops.getChildFile ("pipe.wav"));
    ASSERT_TRUE (model.wasMade() && impulse.wasMade());
    // The link has a model's extension but leads to a device that never reaches an end of file, so
    // a load that read to the end would not return. The name alone cannot tell it from a model.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (drops.getChildFile ("zero.nam"), true));

    // Dropped on a tile, clicked in the local browser, or picked in a pack.
    controller->loadFileIntoAmpSlot (drops.getChildFile ("pipe.nam"));
    controller->loadFileIntoPedalSlot (drops.getChildFile ("pipe.nam"));
    controller->loadFileIntoCabSlot (drops.getChildFile ("pipe.wav"));
    controller->loadFileIntoAmpSlot (drops.getChildFile ("zero.nam"));
    controller->loadLocalBrowserFile (drops.getChildFile ("pipe.nam"), 0);
    // The drops folder also holds kept.nam, but the refused pick is not replaced by it: the log
    // must stay empty after this build as well.
    controller->setLoadedLocalPack (drops, 0, drops.getChildFile ("pipe.nam"));
    ASSERT_TRUE (pumpUntil ([this] { return ! controller->isBuildingLocalPackForTesting (LoadedAssetSlot::amp); }));

    EXPECT_FALSE (model.hadToRelease()) << "a load waited on the pipe";
    EXPECT_FALSE (impulse.hadToRelease()) << "a load waited on the pipe";
    EXPECT_TRUE (log.calls.isEmpty()) << log.calls.joinIntoString ("; ").toStdString();
    EXPECT_EQ (controller->getLoadedAmpAssetSummary(), ampBefore);
    EXPECT_EQ (controller->getLoadedCabAssetSummary(), cabBefore);
    EXPECT_FALSE (controller->getLoadedAssetInfo (LoadedAssetSlot::pedal).hasModel);
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100)); // the coalesced publication runs out
}

// Models made here share tone id 500, which the tests use to see tones and packs reused. The gear
// stays unset, so a test whose routing or recording depends on it sets it itself.
Model libraryModel (std::int64_t id, AssetCategory category, const juce::String& format, const juce::File& file)
{
    Model model;
    model.id = id;
    model.toneId = 500;
    model.name = "Model " + juce::String (id);
    model.category = category;
    model.format = format;
    model.localFilePath = file;
    return model;
}

TEST_F (ControllerSlotLoadsTest, libraryModelsGoToTheSlotTheirCategoryNames)
{
    const auto nam = file ("lib.nam");
    const auto wav = file ("lib.wav", "RIFF");

    auto a2 = libraryModel (1, AssetCategory::ampCabCombo, "nam", nam);
    // The file holds only "{}", yet the load is logged with -1: for a library model the
    // architecture version marks it as lite-capable without help from the content.
    a2.architectureVersion = "A2";
    controller->loadLibraryModelIntoSlot (a2, false);

    // A model without a tone anywhere gets one made from itself.
    const auto info = controller->getLoadedAssetInfo (LoadedAssetSlot::amp);
    EXPECT_TRUE (info.hasTone);
    EXPECT_EQ (info.tone.id, 500);
    EXPECT_EQ (info.tone.title, "Model 1");

    auto ampImpulse = libraryModel (2, AssetCategory::amp, "ir", wav);
    // The gear outranks the category for an impulse response: the category says amp, but the
    // response lands in the cab slot and clears the cab's model.
    ampImpulse.gear = "cab";
    controller->loadLibraryModelIntoSlot (ampImpulse, false);
    controller->loadLibraryModelIntoSlot (libraryModel (5, AssetCategory::amp, "ir", wav), false); // no gear: not for the amp
    controller->loadLibraryModelIntoSlot (libraryModel (3, AssetCategory::pedal, "nam", nam), false);
    // The log below holds one pedal load for the pedal and the outboard model together, so the
    // outboard model reaches no slot.
    controller->loadLibraryModelIntoSlot (libraryModel (4, AssetCategory::outboard, "nam", nam), false);

    EXPECT_EQ (log.calls, juce::StringArray ({ "amp loadModelFile lib.nam -1",
                                               "cabIr loadImpulseResponseFile lib.wav", "cab clearModel",
                                               "pedalIr clearImpulseResponse", "pedal loadModelFile lib.nam -2" }));

    // The pedal's tone is the one the amp slot already holds for the same tone id.
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::pedal).tone.title, "Model 1");
}

TEST_F (ControllerSlotLoadsTest, loadedLibraryModelsAreRememberedOnceAmongTheRecentPacks)
{
    const auto nam = file ("lib.nam");
    auto model = libraryModel (7, AssetCategory::amp, "nam", nam);
    model.gear = "amp";

    // The second argument asks for the load to be remembered. Loading the same model twice must
    // still leave one entry.
    controller->loadLibraryModelIntoSlot (model, true);
    controller->loadLibraryModelIntoSlot (model, true);

    auto manualModel = libraryModel (8, AssetCategory::amp, "nam", nam);
    // A manual model is left out even when remembering is asked for, and model 9 is left out
    // because it is not asked for.
    manualModel.manual = true;
    controller->loadLibraryModelIntoSlot (manualModel, true);
    controller->loadLibraryModelIntoSlot (libraryModel (9, AssetCategory::amp, "nam", nam), false);

    // A new store is built on the recents file, so this checks what was written to disk and not
    // what the controller holds in memory.
    RecentModelsStore recents (StoragePaths::recentModelsFile());
    ASSERT_EQ (recents.packs.size(), 1u);
    EXPECT_EQ (recents.packs[0].tone.id, 500);
    // Models 8 and 9 share tone 500 with model 7, so if they were recorded they could turn up
    // inside this pack; the pack count alone would not reveal them.
    ASSERT_EQ (recents.packs[0].models.size(), 1);
    EXPECT_EQ (recents.packs[0].models[0].id, 7);
}

TEST_F (ControllerSlotLoadsTest, unchangedSlotsNotifyTheirListenersOnce)
{
    librarytest::PublicationCounter counter;
    controller->addListener (&counter);
    controller->addLoadedAssetListener (&counter);

    controller->publishStateChange();
    controller->publishStateChange();
    EXPECT_EQ (counter.viewChanges, 2);
    // The first publication reports the slots once; the second finds them unchanged and reaches
    // only the view listeners.
    EXPECT_EQ (counter.assetChanges, 1);

    // A coalesced publication followed by a direct one publishes once.
    controller->notifyListenersSoon();
    controller->publishStateChange();
    EXPECT_EQ (counter.viewChanges, 3);
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (100)); // past the coalesced one's moment
    EXPECT_EQ (counter.viewChanges, 3);

    // The cab's content really changes here, so the loaded-asset listeners hear a second time.
    controller->loadFileIntoCabSlot (file ("room.wav", "RIFF"));
    EXPECT_EQ (counter.assetChanges, 2);
    EXPECT_EQ (counter.last.cab.summary.fileName, "room.wav");

    // The counter was registered in two separate listener lists and has to leave both before it
    // goes out of scope.
    controller->removeListener (&counter);
    controller->removeLoadedAssetListener (&counter);
}

TEST_F (ControllerSlotLoadsTest, theStateTreeOfEmptySlotsHoldsTheViewAndLiteFlagsOnly)
{
    const auto tree = controller->createStateTree();
    EXPECT_EQ (tree.getType().toString(), "Tone3000Browser");
    // The exact total of 11 guards against extra entries: a name, path or tone id written for an
    // empty slot would raise it.
    EXPECT_EQ (tree.getNumProperties(), 5 + 6);
    EXPECT_EQ (tree["selectedCategory"].toString(), "all");
    EXPECT_EQ (tree["selectedSource"].toString(), "browse");
    EXPECT_EQ (tree["viewMode"].toString(), "grid");
    EXPECT_FALSE ((bool) tree["currentIrDisplayNameSupportsLite"]);
    // A missing property also converts to false, so hasProperty is what proves that a flag is
    // written even when it is off.
    EXPECT_TRUE (tree.hasProperty ("currentPedalDisplayNameUsesLiteParameter"));

    // The processor's holder receives the tree of each publication.
    controller->loadFileIntoCabSlot (file ("room.wav", "RIFF"));
    const auto stored = sessionState.copyTree();
    EXPECT_EQ (stored["currentIrDisplayName"].toString(), "room");
    EXPECT_EQ (stored["currentIrCategory"].toString(), "cab");
    EXPECT_FALSE (stored.hasProperty ("currentIrAbsolutePath")); // not a library file
    EXPECT_FALSE (stored.hasProperty ("currentIrToneId"));
}

TEST_F (ControllerSlotLoadsTest, libraryFilesAreRecordedWithTheirPathsInTheTree)
{
    auto& library = *controller->getLibraryStore();
    // Takes a model through the library's download path: a temporary file is filled, promoted into
    // the collection, and the model is returned with its local path applied. EXPECT_TRUE is used
    // because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    const auto promote = [&library] (std::int64_t id, ModelCollection collection)
    {
        auto model = libraryModel (id, AssetCategory::amp, "nam", {});
        model.gear = "amp";
        const auto download = library.createTemporaryDownloadFile (model);
        download.replaceWithText ("bytes");
        EXPECT_TRUE (library.promoteDownload (model, download, {}, {}, "Saved Tone", collection));
        return library.applyToModel (model);
    };

    const auto temporary = promote (12345, ModelCollection::temporary);
    controller->loadLibraryModelIntoSlot (temporary, false);
    auto tree = controller->createStateTree();
    // The file name joins the id and the model's name, with spaces turned into hyphens: "Model
    // 12345" becomes "Model-12345". It is relative to the collection's folder.
    EXPECT_EQ (tree["currentNamRelativePath"].toString(), "Amps/model-12345-Model-12345.nam");
    EXPECT_EQ (tree["currentNamAbsolutePath"].toString(), temporary.localFilePath.getFullPathName());
    EXPECT_EQ (tree["currentNamToneId"].toString(), "500");

    const auto favorite = promote (54321, ModelCollection::favorites);
    controller->loadLibraryModelIntoSlot (favorite, false);
    tree = controller->createStateTree();
    // The relative path has the same form in both collections, so only the absolute path and the
    // collection in the metadata tell a favourite from a temporary file.
    EXPECT_EQ (tree["currentNamRelativePath"].toString(), "Amps/model-54321-Model-54321.nam");
    EXPECT_EQ (tree["currentNamAbsolutePath"].toString(), favorite.localFilePath.getFullPathName());
    // The slot shows the tone's title, which the first model of tone 500 gave it.
    EXPECT_EQ (tree["currentNamDisplayName"].toString(), "Model 12345");
    EXPECT_EQ (tree["currentNamCategory"].toString(), "amp");

    const auto model = juce::JSON::parse (tree["currentNamModelMetadataJson"].toString());
    EXPECT_EQ (model["id"].toString(), "54321");
    EXPECT_EQ (model["collection"].toString(), "favorites");
    EXPECT_EQ (model["localFilePath"].toString(), favorite.localFilePath.getFullPathName());
}

TEST_F (ControllerSlotLoadsTest, aReplacedArtworkImageOfTheSamePathIsNoticed)
{
    auto& library = *controller->getLibraryStore();
    const auto art = writeFile (home().getChildFile ("art.png"), "first image");

    auto model = libraryModel (60, AssetCategory::amp, "nam", {});
    model.gear = "amp";
    const auto download = library.createTemporaryDownloadFile (model);
    download.replaceWithText ("bytes");
    ASSERT_TRUE (library.promoteDownload (model, download, art, {}, "Pictured", ModelCollection::favorites));

    // The saved tone, with its cached artwork, is among the browser's lists.
    controller->setBrowserSelectionForTesting (BrowserSource::favorites, BrowserCategory::all, {});
    controller->refreshLibraryTones ({});

    librarytest::PublicationCounter counter;
    controller->addLoadedAssetListener (&counter);
    controller->loadLibraryModelIntoSlot (library.applyToModel (model), false);
    // This has to hold before going on, because the lines below read the information delivered
    // with that notification.
    ASSERT_EQ (counter.assetChanges, 1);
    const auto artwork = counter.last.amp.artworkFile;
    ASSERT_TRUE (artwork.existsAsFile());
    EXPECT_EQ (counter.last.amp.artworkSizeBytes, (std::int64_t) juce::String ("first image").length());

    controller->publishStateChange();
    EXPECT_EQ (counter.assetChanges, 1);

    // The path stays the same while the content grows from 11 to 21 bytes. A comparison by path
    // alone would miss this, so the recorded size is part of what the controller can tell apart.
    artwork.replaceWithText ("a longer second image");
    controller->publishStateChange();
    EXPECT_EQ (counter.assetChanges, 2);
    controller->removeLoadedAssetListener (&counter);
}

} // namespace
} // namespace librarytest
