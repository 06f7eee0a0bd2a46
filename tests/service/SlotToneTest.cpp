// What the controller does with the tone and model a slot holds: the rig editor's request
// for the slot tone's models, removing the slot's model from the library, and a restored
// slot's local pack and seeded model list.

#include "BrowsingFixture.h"

#include "service/BrowserStateKeys.h"

namespace servicetest
{
namespace
{

// Restores rig slots from saved browser state and checks what the controller then asks the service
// for, deletes from the library or shows as the slot's pack. The tests build a state tree, by hand
// or through restoreAmp, call a controller method and read the outcome from
// getLoadedModelPackSelection, getLoadedAssetInfo, state() and the files on disk. Requests are
// answered asynchronously, so a reply is scripted before the call that needs it and the message
// loop is pumped before results are read. Tone and model ids tie the parts together: model 5 of
// tone 9 in the slot's records is the library file model-5-Twin.nam.
const juce::String modelsPath = "/api/v1/models";

// The extra text is pasted in just before the closing brace, so it must bring its own leading
// comma, as in `, "manual": true`. The id is written as a JSON string, and passing 0 gives a tone
// record that names no tone.
juce::String serviceTone (std::int64_t id, const juce::String& extra = {})
{
    return "{\"id\": \"" + juce::String (id) + "\", \"gear\": \"amp\", \"format\": \"nam\", \"title\": \"Twin Tone\"" + extra + "}";
}

// The tone id is a separate argument so that a test can pair a model with a tone it does not
// belong to, such as model 5 of tone 7 in a slot whose tone is 9. Extra needs a leading comma here
// too.
juce::String serviceModel (std::int64_t id, std::int64_t toneId, const juce::String& name = "Twin", const juce::String& extra = {})
{
    return "{\"id\": \"" + juce::String (id) + "\", \"toneId\": \"" + juce::String (toneId) + "\", \"name\": \"" + name
         + "\", \"format\": \"nam\", \"architectureVersion\": \"2\", \"category\": \"amp\"" + extra + "}";
}

class SlotToneTest : public BrowsingFixture
{
protected:
    // Restores the amp slot from its tone and model records and further amp keys.
    void restoreAmp (const juce::String& tone, const juce::String& model, std::initializer_list<std::pair<const char*, juce::var>> more = {})
    {
        juce::ValueTree tree ("Tone3000Browser");
        tree.setProperty ("currentNamToneMetadataJson", tone, nullptr);
        tree.setProperty ("currentNamModelMetadataJson", model, nullptr);
        // These are set last, so an entry that repeats one of the two metadata keys would replace
        // the value set above.
        for (const auto& [key, value] : more)
            tree.setProperty (key, value, nullptr);
        controller->restoreBrowserState (tree);
    }

    // Joins the paths in index order, so one string comparison covers both which entries exist and
    // how many. An index without entries gives the empty string.
    juce::String indexedPaths (ModelCollection collection)
    {
        juce::StringArray paths;
        for (const auto& entry : indexEntries (collection))
            paths.add (entry["path"].toString());
        return paths.joinIntoString (",");
    }
};

TEST_F (SlotToneTest, theSlotsToneAsksForItsModelsUntrackedWhileItsListIsOnlyTheRestoredOne)
{
    // Without a service reply the slot knows just the model it was restored with, so its pack has
    // to count as incomplete. That flag is what lets the later call ask the service.
    restoreAmp (serviceTone (9), serviceModel (5, 9));
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).isModelListComplete);

    controller->showModelsForTone (LoadedAssetSlot::amp); // signed out: nothing is asked
    // A missing request can be judged only after pending work has been handled. Read straight
    // after the call, the count could be 0 merely because nothing had arrived yet.
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (requestsTo (modelsPath), 0);

    signIn();
    // The first reply is held back by 0.5 s so that the loading check and the repeated call below
    // run while the request is still open. The second, empty reply answers the follow-up request
    // for architecture 2.
    script (modelsPath, modelsReply ({ modelJson (5, "Twin", "2"), modelJson (6, "Deluxe", "2") }, 0.5) + ", " + modelsReply ({}));
    // Answers the list request made below, which runs beside the slot's own request.
    script ("/api/v1/tones/search", pageReply ({}, 1, 1));
    controller->showModelsForTone (LoadedAssetSlot::amp);
    EXPECT_TRUE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).isLoading);
    controller->showModelsForTone (LoadedAssetSlot::amp);   // in flight: not asked twice
    controller->submitCurrentSourceRequest (false);         // a newer list does not make the slot's reply stale

    ASSERT_TRUE (pumpUntil ([&] { return controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).isModelListComplete; }));
    const auto requests = server().requests (modelsPath);
    // One call makes two requests, the second with an architecture filter. Had the repeated call
    // been let through as well, there would be more than two here.
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0]["query"]["tone_id"].toString(), "9");
    EXPECT_EQ (requests[1]["query"]["architecture"].toString(), "2");

    const auto pack = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    ASSERT_EQ (pack.models.size(), 2);
    // The models come back ordered by name and not in reply order: Twin was sent first but Deluxe
    // precedes it. The slot's model 5 therefore sits at index 1, and the selection has to follow
    // the model through the sorting.
    EXPECT_EQ (pack.models[0].name, "Deluxe");
    EXPECT_EQ (pack.models[1].name, "Twin");
    EXPECT_EQ (pack.selectedIndex, 1);
    // The reply fills the view's list for the tone as well as the slot's pack.
    EXPECT_EQ (state().modelsByTone[9].size(), 2);

    // The service's list is known now: no further request.
    controller->showModelsForTone (LoadedAssetSlot::amp);
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (requestsTo (modelsPath), 2);
}

TEST_F (SlotToneTest, onlyASlotHoldingAServiceModelOfANamedToneAsksForModelsOrRemovesIt)
{
    signIn();
    struct Case
    {
        const char* name;
        juce::String tone;
        juce::String model;
        std::int64_t expectedToneId; // 0: nothing is asked or removed
    };
    // The tone record's id counts when it is not 0, and the model's toneId stands in when it is.
    // With 9 and 7 the two contradict each other and nothing happens, with 0 and 0 there is no
    // tone to ask for, and with 0 and 7 the request goes out for tone 7. A manual mark on either
    // record rules the slot out.
    const Case cases[] = {
        { "manual tone", serviceTone (9, ", \"manual\": true"), serviceModel (5, 9), 0 },
        { "manual model", serviceTone (9), serviceModel (5, 9, "Twin", ", \"manual\": true"), 0 },
        { "model of another tone", serviceTone (9), serviceModel (5, 7), 0 },
        { "no tone id", serviceTone (0), serviceModel (5, 0), 0 },
        { "the model names the tone", serviceTone (0), serviceModel (5, 7), 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server().reset();
        // The server was just reset while the controller stays signed in from before the loop, so
        // the tokens are registered again for this case's requests.
        server().acceptTokens ({ "token" }, { "refresh" });
        script (modelsPath, modelsReply ({ modelJson (5, "Twin", "2") }) + ", " + modelsReply ({}));
        library().assets.clear();
        // Lists left by the previous case would defeat the check below that nothing was seeded.
        controller->updateViewStateForTesting ([] (BrowserViewState& v) { v.modelsByTone.clear(); });
        // The file is stored under tone 7, the tone of the one case that expects a removal, so
        // that the removal there finds it.
        const auto file = addLibraryModel (ModelCollection::favorites, 7, 5, "Twin");
        restoreAmp (c.tone, c.model);

        controller->showModelsForTone (LoadedAssetSlot::amp);
        if (c.expectedToneId != 0)
        {
            ASSERT_TRUE (pumpUntil ([&] { return controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).isModelListComplete; }));
            // The pair of requests is expected once the list is complete: the plain one and the
            // one for architecture 2.
            ASSERT_EQ (requestsTo (modelsPath), 2);
            EXPECT_EQ (server().requests (modelsPath)[0]["query"]["tone_id"].toString(), juce::String (c.expectedToneId));
        }
        else
        {
            ASSERT_TRUE (waitUntilRepliesHandled());
            EXPECT_EQ (requestsTo (modelsPath), 0);
            // This has to be read before the lists are filled by hand further down.
            EXPECT_TRUE (state().modelsByTone.empty()); // nor was anything seeded
        }

        // The model is known under every id a removal could use, so only the slot's check
        // keeps the file.
        const auto model = controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model;
        controller->updateViewStateForTesting ([&model] (BrowserViewState& v)
        {
            // Indexing creates a missing entry, so all three ids end up with a list. The isEmpty
            // check leaves a list that is already there alone: in the last case tone 7 holds what
            // the service sent.
            for (const std::int64_t id : { 0, 7, 9 })
                if (v.modelsByTone[id].isEmpty())
                    v.modelsByTone[id] = { model };
        });
        controller->removeSlotModelFromLibrary (LoadedAssetSlot::amp, model);
        // Covers both outcomes in one line: the file survives exactly when the case expects no
        // tone id.
        EXPECT_EQ (file.existsAsFile(), c.expectedToneId == 0);
    }
}

TEST_F (SlotToneTest, aSlotPlayingALocalPackRemovesNothing)
{
    // The file matches the slot's tone 9 and model 5 records exactly. If the removal went by those
    // records and ignored the local pack, this file would be deleted.
    const auto file = addLibraryModel (ModelCollection::favorites, 9, 5, "Twin");
    const auto pack = home().getChildFile ("Packs/Crunch");
    // The folder needs a loadable file, because a restored folder without one yields no pack.
    librarytest::writeFile (pack.getChildFile ("a.nam"), "nam");
    restoreAmp (serviceTone (9), serviceModel (5, 9), { { "currentNamLocalPackDirectory", pack.getFullPathName() } });
    // Without a pack the slot would be an ordinary service slot, and the rest of the test would
    // check something else.
    ASSERT_TRUE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).hasPack);

    controller->removeSlotModelFromLibrary (LoadedAssetSlot::amp, controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model);
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (SlotToneTest, removingTheSlotsModelDeletesItsFavoritesAndSessionCopiesAndItsManifestEntry)
{
    signIn(); // the browse source keeps its lists
    const auto favorite = addLibraryModel (ModelCollection::favorites, 9, 5, "Twin");
    // The same model is stored in both collections, so one removal has two copies and two index
    // entries to clear.
    const auto temporary = addLibraryModel (ModelCollection::temporary, 9, 5, "Twin");
    // A second model of the same tone shows that the removal goes by model and does not empty the
    // whole tone.
    const auto other = addLibraryModel (ModelCollection::favorites, 9, 6, "Deluxe");
    auto& session = library().tempSession();
    session.registerFile (temporary);
    // Reads the manifest anew on each call, so the same lambda serves for the state before and
    // after the removal.
    const auto manifestText = [&session] { return juce::JSON::toString (session.readManifest()); };
    // Makes sure the entry is there to begin with; otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE (manifestText().contains ("model-5-Twin.nam"));

    restoreAmp (serviceTone (9), serviceModel (5, 9), { { "currentNamRelativePath", "Amps/model-5-Twin.nam" } });
    // Kept as a copy from before the removal, because the second removal below passes the same
    // model again.
    const auto model = controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model;
    controller->removeSlotModelFromLibrary (LoadedAssetSlot::amp, model);

    EXPECT_FALSE (favorite.exists());
    EXPECT_FALSE (temporary.exists());
    EXPECT_TRUE (other.existsAsFile());
    // The index is checked besides the disk, since an entry left behind would point at a deleted
    // file.
    EXPECT_EQ (indexedPaths (ModelCollection::favorites), "Amps/model-6-Deluxe.nam");
    EXPECT_EQ (indexedPaths (ModelCollection::temporary), "");
    EXPECT_FALSE (manifestText().contains ("model-5-Twin.nam"));

    // The browser shows the model as not downloaded; the slot still holds it.
    bool shown = false;
    // The list is copied into a local first. Indexing yields a reference into whatever state()
    // returned, and a range-for would not keep that object alive if it were a temporary.
    const auto shownModels = state().modelsByTone[9];
    for (const auto& m : shownModels)
        if (m.id == 5)
        {
            shown = true;
            EXPECT_EQ (m.downloadState, ModelDownloadState::notDownloaded);
            EXPECT_TRUE (m.errorMessage.isEmpty());
        }
    // If model 5 had dropped out of the list, the loop would have checked nothing; this flag turns
    // that into a failure.
    EXPECT_TRUE (shown);
    EXPECT_TRUE (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).hasModel);

    // A second removal finds nothing downloaded and changes nothing.
    controller->removeSlotModelFromLibrary (LoadedAssetSlot::amp, model);
    EXPECT_TRUE (other.existsAsFile());
}

// The test never signs in, so the lists come from the library alone. A removal has to rebuild
// them, or the deleted file would go on being listed.
TEST_F (SlotToneTest, aRemovalWhileSignedOutRebuildsTheSavedOrRecentListItWasMadeFrom)
{
    const std::pair<const char*, const char*> cases[] = { { "recent", "Showing recent models." }, { "favorites", "Showing saved tones." } };
    for (const auto& [source, status] : cases)
    {
        SCOPED_TRACE (source);
        library().assets.clear();
        const auto file = addLibraryModel (ModelCollection::favorites, 9, 5, "Twin");
        restoreAmp (serviceTone (9), serviceModel (5, 9), { { "selectedSource", source } });
        // The restore may already have set the very text expected below. Clearing it means the
        // text found afterwards was written by the removal.
        controller->updateViewStateForTesting ([] (BrowserViewState& v) { v.statusMessage = {}; });

        controller->removeSlotModelFromLibrary (LoadedAssetSlot::amp, controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (state().statusMessage, status);
    }
}

TEST_F (SlotToneTest, aRestoredLocalPackIsRebuiltFromItsFolderForTheSlotsKindOfFile)
{
    const auto pack = home().getChildFile ("Packs/Crunch");
    // The files are written in the order b, a, so the expected order a, b comes from sorting and
    // not from creation.
    librarytest::writeFile (pack.getChildFile ("b.nam"), "nam");
    librarytest::writeFile (pack.getChildFile ("a.nam"), "nam");
    // Lies in a subfolder, so the pack finds it only if the folder is searched recursively.
    librarytest::writeFile (pack.getChildFile ("Rooms/room.wav"), "RIFF");
    librarytest::writeFile (pack.getChildFile ("notes.txt"), "text");
    // The file really exists beside the pack folder. A selection of ../outside.nam must therefore
    // be refused for leaving the folder, not because the file is missing.
    librarytest::writeFile (home().getChildFile ("Packs/outside.nam"), "nam");
    const auto empty = home().getChildFile ("Packs/Empty");
    librarytest::writeFile (empty.getChildFile ("readme.txt"), "text");

    juce::ValueTree tree ("Tone3000Browser");
    tree.setProperty ("currentNamLocalPackDirectory", pack.getFullPathName(), nullptr);
    tree.setProperty ("currentNamLocalPackSelectedRelativePath", "b.nam", nullptr);
    // With both ids 0 and the manual mark, this model has no tie to the service; the slot's file
    // has to come from the pack folder and the selected relative path.
    tree.setProperty ("currentNamModelMetadataJson", serviceModel (0, 0, "b", ", \"manual\": true"), nullptr);
    tree.setProperty ("currentPedalLocalPackDirectory", pack.getFullPathName(), nullptr);
    tree.setProperty ("currentPedalLocalPackSelectedRelativePath", "../outside.nam", nullptr);
    tree.setProperty ("currentIrLocalPackDirectory", empty.getFullPathName(), nullptr);
    juce::ValueTree pluginState ("PluginState");
    // A ValueTree can have just one parent, so a copy is attached and the original stays free for
    // the direct restores at the end.
    pluginState.appendChild (tree.createCopy(), nullptr);
    controller->restoreFromPluginState (pluginState); // as a reopened project or a preset hands it over

    const auto amp = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    EXPECT_TRUE (amp.hasPack);
    EXPECT_FALSE (amp.isTone3000Pack);
    EXPECT_EQ (amp.title, "Crunch");
    ASSERT_EQ (amp.models.size(), 2); // the amp takes models only
    EXPECT_EQ (amp.models[0].localFilePath, pack.getChildFile ("a.nam"));
    // The list is a.nam, b.nam, and the saved relative path b.nam resolves to index 1.
    EXPECT_EQ (amp.selectedIndex, 1);
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).model.localFilePath, pack.getChildFile ("b.nam"));

    // The pedal takes impulse responses too; a selection climbing out of the folder selects nothing.
    const auto pedal = controller->getLoadedModelPackSelection (LoadedAssetSlot::pedal);
    // The three are a.nam, b.nam and Rooms/room.wav; notes.txt is left out.
    EXPECT_EQ (pedal.models.size(), 3);
    EXPECT_EQ (pedal.selectedIndex, -1);
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::cab).hasPack);

    const auto saved = sessionState.copyTree();
    EXPECT_EQ (saved["currentNamLocalPackDirectory"].toString(), pack.getFullPathName());
    EXPECT_EQ (saved["currentNamLocalPackSelectedRelativePath"].toString(), "b.nam");
    // The folder for this slot held just a readme, so no pack came of it, and the saved session
    // must not carry the path on.
    EXPECT_FALSE (saved.hasProperty ("currentIrLocalPackDirectory"));

    // A later restore whose folder is gone or holds nothing drops the pack.
    pack.getChildFile ("a.nam").deleteFile();
    pack.getChildFile ("b.nam").deleteFile();
    pack.getChildFile ("Rooms").deleteRecursively();
    // The folder still exists but notes.txt is all it holds, which covers the case of a folder
    // without loadable files. The restore after the next deletion covers the missing folder.
    controller->restoreBrowserState (tree);
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).hasPack);
    pack.deleteRecursively();
    controller->restoreBrowserState (tree);
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::pedal).hasPack);
}

TEST_F (SlotToneTest, aRestoredServiceSlotSeedsItsTonesListWithTheLibrarysModelsWhileSignedOut)
{
    addLibraryModel (ModelCollection::favorites, 9, 5, "Twin");
    addLibraryModel (ModelCollection::favorites, 9, 6, "Alpha");
    // Signed out on the browse source the restore empties the results, so the view's list
    // is looked at on a saved source; the slot's pack reads the seeded list in any case.
    restoreAmp (serviceTone (9), serviceModel (5, 9),
                { { "currentNamRelativePath", "Amps/model-5-Twin.nam" }, { "selectedSource", "favorites" } });

    // Alpha was never in the slot's records; it joins the list because the library holds it under
    // the same tone. Sorting by name puts it before the slot's own model.
    const auto seeded = state().modelsByTone[9];
    ASSERT_EQ (seeded.size(), 2);
    EXPECT_EQ (seeded[0].name, "Alpha");
    EXPECT_EQ (seeded[1].name, "Twin");
    EXPECT_EQ (seeded[1].downloadState, ModelDownloadState::downloaded);
    // The selected mark follows the model the slot holds, so just one of the two downloaded models
    // carries it.
    EXPECT_TRUE (seeded[1].selected);
    EXPECT_FALSE (seeded[0].selected);

    const auto pack = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    EXPECT_TRUE (pack.isTone3000Pack);
    EXPECT_FALSE (pack.isModelListComplete); // the service's list is still to be asked for
    EXPECT_EQ (pack.models.size(), 2);
    EXPECT_EQ (pack.selectedIndex, 1);

    // A saved model without a name is seeded under its file's name.
    addLibraryModel (ModelCollection::favorites, 10, 8, "Solo");
    restoreAmp (serviceTone (10), serviceModel (8, 10, ""),
                { { "currentNamRelativePath", "Amps/model-8-Solo.nam" }, { "selectedSource", "favorites" } });
    juce::StringArray names;
    const auto soloModels = state().modelsByTone[10];
    for (const auto& model : soloModels)
        names.add (model.name);
    EXPECT_TRUE (names.contains ("model-8-Solo.nam")) << names.joinIntoString (",");

    // A saved model known only by its address, in a slot without a file, seeds nothing.
    restoreAmp (serviceTone (12), "{\"toneId\": \"12\", \"modelUrl\": \"https://files.example/1\", \"format\": \"nam\"}",
                { { "selectedSource", "favorites" } });
    // Asks with count because indexing would create the entry and hide the answer.
    EXPECT_EQ (state().modelsByTone.count (12), 0u);
}

} // namespace
} // namespace servicetest
