// The browser state restore, library removal with hostile index entries, and replies that
// arrive after the controller was destroyed.

#include "BrowsingFixture.h"

#include "library/LibraryLocation.h"
#include "library/LibraryStore.h"
#include "library/LocalLibrary.h"
#include "library/StoragePaths.h"

#include <sys/stat.h>

#include <limits>

namespace servicetest
{
namespace
{

// Sets just the properties given, so a test can leave one out to see what the restore does when it
// is missing.
juce::ValueTree browserTree (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree ("Tone3000Browser");
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    return tree;
}

// The entries and the model share tone 9 and model 5, and the removals find entries by these ids:
// several entries with different paths can belong to the one model. Tests vary path, collection or
// model id from there.
class BrowserRestoreTest : public BrowsingFixture
{
protected:
    // A Favorites entry of model 5 of tone 9 at `path`, and that model as the browser knows it.
    static LibraryAsset entry (const juce::String& path)
    {
        LibraryAsset asset;
        asset.toneId = 9;
        asset.modelId = 5;
        asset.category = AssetCategory::amp;
        asset.collection = ModelCollection::favorites;
        asset.path = path;
        asset.format = "nam";
        asset.gear = "amp";
        return asset;
    }

    // The collection keeps its default; the test about whose copy may go sets it.
    static Model twinOfToneNine()
    {
        Model model;
        model.id = 5;
        model.toneId = 9;
        model.name = "Twin";
        model.category = AssetCategory::amp;
        model.format = "nam";
        return model;
    }
};

TEST_F (BrowserRestoreTest, theViewIsNormalisedWithWordsComparedExactly)
{
    struct Case
    {
        const char* category;
        const char* source;
        const char* mode;
        BrowserCategory expectedCategory;
        BrowserSource expectedSource;
        BrowserViewMode expectedMode;
    };
    // Each word is judged alone, and an unknown one falls back to all, browse or grid without
    // spoiling the others. In the last row "Pedal" and "List" fail on their capitals, yet "local"
    // is taken; in the row above, "Local" is not.
    const Case cases[] = {
        { "pedal", "favorites", "list", BrowserCategory::pedal, BrowserSource::favorites, BrowserViewMode::list },
        { "experimental", "recent", "cards", BrowserCategory::all, BrowserSource::recent, BrowserViewMode::grid },
        { "spaces", "Local", "grid", BrowserCategory::all, BrowserSource::browse, BrowserViewMode::grid },
        { "Pedal", "local", "List", BrowserCategory::all, BrowserSource::local, BrowserViewMode::grid },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        controller->restoreBrowserState (browserTree ({ { "selectedCategory", c.category }, { "selectedSource", c.source }, { "viewMode", c.mode } }));
        EXPECT_EQ (state().category, c.expectedCategory);
        EXPECT_EQ (state().source, c.expectedSource);
        EXPECT_EQ (state().viewMode, c.expectedMode);
        // None of these trees has browserExpanded, and a missing value means expanded.
        EXPECT_TRUE (state().browserExpanded);
    }

    controller->restoreBrowserState (browserTree ({ { "browserExpanded", false }, { "searchText", "  fuzz " } }));
    EXPECT_FALSE (state().browserExpanded);
    // The search text is kept as typed, with its outer spaces.
    EXPECT_EQ (state().searchText, "  fuzz ");
    // The session state receives the normalised view too: this tree named no category, and "all"
    // is stored.
    EXPECT_EQ (sessionState.copyTree()["selectedCategory"].toString(), "all");

    // An invalid tree changes nothing.
    controller->restoreBrowserState ({});
    // The flag was set to false above for this check: a valid tree without the property would have
    // turned it back to true, so false shows that the empty tree was not applied at all.
    EXPECT_FALSE (state().browserExpanded);
}

TEST_F (BrowserRestoreTest, embeddedArtworkGoesToAUserOnlyFolderNamedByItsBytesAndPendingDownloadsAreCleared)
{
    // Ten plain characters, not a picture: the bytes are expected on disk exactly as given,
    // whatever they hold.
    juce::MemoryBlock bytes ("0123456789", 10);
    // The pending download is on the cab slot while the tree below speaks only of the amp's, so
    // the restore has to clear slots it brings nothing for.
    controller->setPendingSlotDownloadForTesting (LoadedAssetSlot::cab);
    controller->restoreBrowserState (browserTree ({ { "currentNamToneId", "abc" },
                                                    { "currentNamArtworkImageData", juce::var (bytes) },
                                                    { "currentNamToneMetadataJson", R"({"id": "7", "gear": "amp", "format": "nam", "title": "Twin"})" },
                                                    { "currentNamModelMetadataJson", R"({"name": "Twin A2", "format": "ir"})" } }));

    EXPECT_FALSE (controller->hasPendingSlotDownloadForTesting (LoadedAssetSlot::cab));

    const auto folder = Controller::stateArtworkFolder();
    EXPECT_TRUE (folder.isAChildOf (StoragePaths::tempRootDirectory()));
    EXPECT_FALSE (LibraryLocation::isInsideTemporaryLocation (folder)) << "a user-only folder, not the shared temporary one";
    // The word struct is needed here, because stat is also the name of the function called next.
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0700 is full
    // access for the owner and none for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "amp-*.png");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock written;
    files[0].loadFileAsData (written);
    EXPECT_EQ (written, bytes);

    const auto info7 = controller->getLoadedAssetInfo (LoadedAssetSlot::amp);
    EXPECT_TRUE (info7.hasTone);
    // The id comes from the metadata JSON, where it is the string "7"; the separate
    // currentNamToneId of "abc" is no number and does not get in its way.
    EXPECT_EQ (info7.tone.id, 7);
    EXPECT_FALSE (info7.hasModel); // an impulse response does not fit the amp slot
    // The session state still holds the picture's bytes, not merely the file written from them.
    EXPECT_EQ (sessionState.copyTree()["currentNamArtworkImageData"].getBinaryData()->getSize(), 10u);

    // Other bytes give another file; the same bytes the same one.
    juce::MemoryBlock other ("abcdefghij", 10);
    controller->restoreBrowserState (browserTree ({ { "currentNamArtworkImageData", juce::var (other) } }));
    // Brings the first bytes back. Two files afterwards instead of three show that the name
    // depends on the content alone, so repeated restores do not pile up copies.
    controller->restoreBrowserState (browserTree ({ { "currentNamArtworkImageData", juce::var (bytes) } }));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "amp-*.png").size(), 2);
    EXPECT_TRUE (ampModel.files.empty()); // nothing was loaded into the rig
}

TEST_F (BrowserRestoreTest, countsBeyondTheIntegerRangeAreHeldAtItsEnds)
{
    // Converting a double outside int's range to int is undefined in C++, so 1e30 has to be
    // limited before the conversion. The other two values cover a number given as a string, "12",
    // and a fraction, 3.75, which is cut to 3 and not rounded to 4.
    controller->restoreBrowserState (browserTree ({ { "currentNamToneMetadataJson",
                                                      R"({"id": "7", "gear": "amp", "format": "nam", "downloadsCount": 1e30,
                                                          "favoritesCount": -1e30, "irsCount": "12", "a1ModelsCount": 3.75})" } }));

    const auto tone = controller->getLoadedAssetInfo (LoadedAssetSlot::amp).tone;
    EXPECT_EQ (tone.downloadsCount, std::numeric_limits<int>::max());
    EXPECT_EQ (tone.favoritesCount, std::numeric_limits<int>::min());
    EXPECT_EQ (tone.irsCount, 12);
    EXPECT_EQ (tone.a1ModelsCount, 3);
}

// A saved state may name any folder as a slot's pack, a whole disk among them: the restore
// lists at most so many entries before it takes the pack for gone.
TEST_F (BrowserRestoreTest, aPackFolderPastTheListingLimitIsTakenForAVanishedPack)
{
    const auto pack = home().getChildFile ("Packs/Everything");
    librarytest::writeFile (pack.getChildFile ("a.nam"), "{}");
    librarytest::writeFile (pack.getChildFile ("b.nam"), "{}");
    // Both restores go through the same tree, so the only thing that differs between the two
    // outcomes is the number of entries in the folder.
    const auto restorePack = [&]
    {
        controller->restoreBrowserState (browserTree ({ { "currentNamLocalPackDirectory", pack.getFullPathName() },
                                                        { "currentNamLocalPackSelectedRelativePath", "b.nam" } }));
        return controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    };

    // Two models and the rest empty folders, up to the limit exactly.
    for (int i = 2; i < restoredLocalPackLimits.maximumEntries; ++i)
        ASSERT_TRUE (pack.getChildFile ("Folder " + juce::String (i)).createDirectory());
    // The folders hold no models but count towards the limit all the same: two files and
    // maximumEntries - 2 folders make exactly maximumEntries, which is still accepted.
    const auto whole = restorePack();
    EXPECT_TRUE (whole.hasPack);
    EXPECT_EQ (whole.models.size(), 2);
    // The selection is found by relative path: a.nam is 0, so b.nam is 1.
    EXPECT_EQ (whole.selectedIndex, 1);
    EXPECT_TRUE (sessionState.copyTree().hasProperty ("currentNamLocalPackDirectory"));

    ASSERT_TRUE (pack.getChildFile ("one too many").createDirectory());
    const auto past = restorePack();
    EXPECT_FALSE (past.hasPack);
    EXPECT_TRUE (past.models.isEmpty());
    // The folder's path leaves the session state as well, so a state saved from here no longer
    // names the pack.
    EXPECT_FALSE (sessionState.copyTree().hasProperty ("currentNamLocalPackDirectory"));
}

TEST_F (BrowserRestoreTest, aRestoreFromThePluginStateUsesTheFirstBrowserChild)
{
    juce::ValueTree pluginState ("PluginState");
    pluginState.appendChild (browserTree ({ { "selectedSource", "created" } }), nullptr);
    // A second browser child with another source: had the restore taken the last one, or applied
    // both in turn, the source would end as recent.
    pluginState.appendChild (browserTree ({ { "selectedSource", "recent" } }), nullptr);
    controller->restoreFromPluginState (pluginState);
    EXPECT_EQ (state().source, BrowserSource::created);
}

TEST_F (BrowserRestoreTest, removalDeletesOnlyFilesInsideTheCollectionAndKeepsTheIndexTrue)
{
    auto& library = *controller->getLibraryStore();
    const auto favorites = library.collectionDirectory (ModelCollection::favorites);
    const auto inside = librarytest::writeFile (favorites.getChildFile ("Amps/model-5-Twin.nam"), "nam");
    const auto outside = librarytest::writeFile (home().getChildFile ("precious.nam"), "keep");
    const auto link = favorites.getChildFile ("Amps/link.nam");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    ASSERT_TRUE (link.isSymbolicLink());

    // Three kinds of entry for one model: a real file in the collection, a link in the collection
    // to a file outside it, and a path that climbs out with "..". Only the first may lead to a
    // deletion.
    library.assets = { entry ("Amps/model-5-Twin.nam"), entry ("Amps/link.nam"), entry ("../../precious.nam") };

    const auto model = twinOfToneNine();
    controller->updateViewStateForTesting ([&] (BrowserViewState& v) { v.modelsByTone[9] = { model }; });

    controller->deleteModelFromLibrary (9, model);
    EXPECT_FALSE (inside.exists());
    // Compares the content and not just the existence, so an emptied or overwritten file fails
    // too; a missing one reads as an empty string.
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    // Deliberately loose: at least the deleted file's entry must be gone, and the loop below makes
    // sure it is that one. What becomes of the other two entries is left open.
    EXPECT_TRUE (library.assets.size() < 3u);
    for (const auto& asset : library.assets)
        EXPECT_NE (asset.path, "Amps/model-5-Twin.nam");
}

TEST_F (BrowserRestoreTest, removalNeverFollowsACollectionFolderReplacedByALinkOutOfTheLibrary)
{
    auto& library = *controller->getLibraryStore();
    const auto favorites = library.collectionDirectory (ModelCollection::favorites);
    const auto elsewhere = home().getChildFile ("elsewhere");
    // Lies at the same relative path as the index entry below. Once the collection folder is a
    // link to this tree, the entry has no ".." and names no link itself, yet it reaches this file.
    const auto precious = librarytest::writeFile (elsewhere.getChildFile ("Amps/model-5-Twin.nam"), "keep");
    // The real folder has to go first, since the link takes its place.
    ASSERT_TRUE (favorites.deleteRecursively());
    ASSERT_TRUE (elsewhere.createSymbolicLink (favorites, true));
    // Without a working link the entry's path would lead nowhere, and the precious file would
    // survive for the wrong reason.
    ASSERT_TRUE (favorites.isSymbolicLink());

    library.assets = { entry ("Amps/model-5-Twin.nam") };
    const auto model = twinOfToneNine();
    controller->updateViewStateForTesting ([&] (BrowserViewState& v) { v.modelsByTone[9] = { model }; });

    controller->deleteModelFromLibrary (9, model);
    EXPECT_EQ (precious.loadFileAsString(), "keep");
    EXPECT_EQ (library.assets.size(), 1u); // its file could not be deleted, so the entry stays
}

TEST_F (BrowserRestoreTest, removalLeavesTheUsersCreatedAndManualCopiesOfTheModelAlone)
{
    // The model as the browser knows it, resolved to its Favorites copy or to the session's
    // download (whose Favorites copy is that download, favourited): either way the session's
    // and the Favorites copies go, the user's own copies stay.
    for (const auto knownAs : { ModelCollection::favorites, ModelCollection::temporary })
    {
        SCOPED_TRACE ((int) knownAs);
        auto& library = *controller->getLibraryStore();
        library.assets.clear();
        std::vector<juce::File> files;
        // This order fixes the indexes used below, in files and in library.assets alike: 0
        // temporary, 1 favorites, 2 created, 3 manual.
        for (const auto collection : { ModelCollection::temporary, ModelCollection::favorites, ModelCollection::created, ModelCollection::manual })
        {
            files.push_back (librarytest::writeFile (library.collectionDirectory (collection).getChildFile ("Amps/model-5-Twin.nam"), "nam"));
            auto copy = entry ("Amps/model-5-Twin.nam");
            copy.collection = collection;
            library.assets.push_back (copy);
        }
        library.assets[3].sourceType = "manual"; // the user's own copy, named as the download was

        auto model = twinOfToneNine();
        model.collection = knownAs;
        controller->updateViewStateForTesting ([&] (BrowserViewState& v) { v.modelsByTone[9] = { model }; });

        controller->deleteModelFromLibrary (9, model);
        EXPECT_FALSE (files[0].exists());
        EXPECT_FALSE (files[1].exists());
        EXPECT_TRUE (files[2].existsAsFile());
        EXPECT_TRUE (files[3].existsAsFile());

        std::vector<ModelCollection> left;
        for (const auto& asset : library.assets)
            left.push_back (asset.collection);
        // Compared as a sequence, so the surviving entries must also keep their order, which the
        // last part of this test relies on.
        EXPECT_EQ (left, (std::vector<ModelCollection> { ModelCollection::created, ModelCollection::manual }));
    }

    // A model whose only copy is the user's Created one is removed from Created.
    auto& library = *controller->getLibraryStore();
    // Carries on from the loop's last round, where the index still holds the created and the
    // manual entry.
    auto model = twinOfToneNine();
    model.collection = ModelCollection::created;
    controller->updateViewStateForTesting ([&] (BrowserViewState& v) { v.modelsByTone[9] = { model }; });
    // Drops the manual entry, the last of the two, so that Created holds the only copy the index
    // knows. With another copy present this removal would not be the case meant here.
    library.assets.erase (library.assets.end() - 1);
    controller->deleteModelFromLibrary (9, model);
    EXPECT_TRUE (library.assets.empty());
    EXPECT_FALSE (library.collectionDirectory (ModelCollection::created).getChildFile ("Amps/model-5-Twin.nam").exists());
}

// Whether `chattr` could change the file's immutable flag (root deletes anything else).
bool setImmutable (const juce::File& file, bool immutable)
{
    // False covers a system without chattr, a file system without the flag and a user who may not
    // set it alike; callers skip their test then. The exit code is read only after the process has
    // ended, as the && chain stops at the first failure.
    juce::ChildProcess process;
    return process.start (juce::StringArray { "chattr", immutable ? "+i" : "-i", file.getFullPathName() })
        && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

TEST_F (BrowserRestoreTest, aFailedDeleteStopsTheRemovalButTheIndexLosesTheEntriesWhoseFilesAreGone)
{
    auto& library = *controller->getLibraryStore();
    const auto favorites = library.collectionDirectory (ModelCollection::favorites);
    const auto first = librarytest::writeFile (favorites.getChildFile ("Amps/model-5-Twin.nam"), "nam");
    const auto stuck = librarytest::writeFile (favorites.getChildFile ("Amps/model-5-Twin-2.nam"), "nam");
    const auto last = librarytest::writeFile (favorites.getChildFile ("Amps/model-5-Twin-3.nam"), "nam");
    if (! setImmutable (stuck, true))
        GTEST_SKIP() << "no immutable files here";

    // The removal goes through the entries in this order, so the locked file sits between one that
    // can be deleted before the failure and one that must not be reached after it.
    library.assets = { entry ("Amps/model-5-Twin.nam"), entry ("Amps/model-5-Twin-2.nam"), entry ("Amps/model-5-Twin-3.nam") };

    const auto model = twinOfToneNine();
    controller->updateViewStateForTesting ([&] (BrowserViewState& v) { v.modelsByTone[9] = { model }; });

    controller->deleteModelFromLibrary (9, model);
    // Noted while the flag is still set, and the flag is lifted before anything is checked: a file
    // left immutable could not be cleaned up after the test.
    const bool stuckKept = stuck.existsAsFile();
    setImmutable (stuck, false);

    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (stuckKept);
    EXPECT_TRUE (last.exists()); // the walk stopped at the failure

    juce::StringArray paths;
    for (const auto& asset : library.assets)
        paths.add (asset.path);
    // Entry and file go together: the first lost both, the second kept its file because the delete
    // failed, and the third because it was never tried.
    EXPECT_EQ (paths, juce::StringArray ({ "Amps/model-5-Twin-2.nam", "Amps/model-5-Twin-3.nam" }));
    // The test never writes the index itself, so this text shows that the removal saved the
    // shortened index despite stopping early.
    const auto text = favorites.getChildFile (".tone3000-library.json").loadFileAsString();
    EXPECT_FALSE (text.contains ("\"Amps/model-5-Twin.nam\""));
    EXPECT_TRUE (text.contains ("model-5-Twin-2.nam"));
}

TEST_F (BrowserRestoreTest, anUnfavoriteWhoseFileCannotBeDeletedKeepsItsEntry)
{
    signIn();
    auto& library = *controller->getLibraryStore();
    const auto favorites = library.collectionDirectory (ModelCollection::favorites);
    const auto stuck = librarytest::writeFile (favorites.getChildFile ("Amps/model-5-Twin.nam"), "nam");
    const auto gone = librarytest::writeFile (favorites.getChildFile ("Amps/model-6-Deluxe.nam"), "nam");
    // The locked file comes first, so the second one can only disappear if the unfavorite goes on
    // after a failed delete, unlike the removal of a single model in the test before.
    library.assets = { entry ("Amps/model-5-Twin.nam"), entry ("Amps/model-6-Deluxe.nam") };
    library.assets[1].modelId = 6;
    // Puts both entries on disk beforehand, so that the missing model 6 in the file later is a
    // change the unfavorite made.
    library.writeIndex (ModelCollection::favorites);
    if (! setImmutable (stuck, true))
        GTEST_SKIP() << "no immutable files here";

    Tone tone;
    tone.id = 9;
    tone.category = AssetCategory::amp;
    tone.favorited = true;
    controller->updateViewStateForTesting ([&] (BrowserViewState& v)
    {
        v.toneListsByCategory[(int) AssetCategory::amp] = { tone };
        v.tones = { tone };
    });
    // The service accepts the change, which leaves the local delete as the only thing that fails.
    script ("/api/v1/tones/9/favorite", statusReply (200));

    controller->toggleFavorite (9, false);
    // The emptiness check comes first because it guards the access to element 0.
    const bool settled = pumpUntil ([&] { return ! state().tones.isEmpty() && ! state().tones[0].favoriteSyncInProgress; });
    const bool stuckKept = stuck.existsAsFile();
    setImmutable (stuck, false);
    // Held back until the flag is lifted: a failing ASSERT leaves the test at once and would skip
    // that step.
    ASSERT_TRUE (settled);

    // The file that could not go keeps its entry, so the tone keeps its metadata; the
    // other file and its entry are gone.
    EXPECT_TRUE (stuckKept);
    EXPECT_FALSE (gone.exists());
    ASSERT_EQ (library.assets.size(), 1u);
    EXPECT_EQ (library.assets[0].path, "Amps/model-5-Twin.nam");
    const auto text = favorites.getChildFile (".tone3000-library.json").loadFileAsString();
    EXPECT_TRUE (text.contains ("model-5-Twin.nam"));
    EXPECT_FALSE (text.contains ("model-6-Deluxe.nam"));
}

TEST_F (BrowserRestoreTest, repliesAfterTheControllerIsDestroyedTouchNothing)
{
    signIn();
    // The 0.4 given to each reply holds it back, so that requests are still unanswered when the
    // controller goes.
    script ("/api/v1/tones/search", pageReply ({ toneJson (1) }, 1, 1, 200, 0.4));
    script ("/api/v1/tones/31/favorite", statusReply (200, 0.4));
    for (int i = 0; i < 6; ++i)
    {
        script ("/img/" + juce::String (i) + ".png", statusReply (200, 0.4, "p"));
        script ("/api/v1/tones/" + juce::String (40 + i), statusReply (200, 0.4, toneJson (40 + i)));
    }

    StateLog log;
    controller->addListener (&log);
    controller->submitCurrentSourceRequest (false);
    for (int i = 0; i < 6; ++i)
    {
        Tone tone;
        tone.id = 40 + i;
        tone.imageUrl = server().origin() + "/img/" + juce::String (i) + ".png";
        controller->downloadImageIfNeeded (tone);
        controller->queueMetadataRefresh (tone);
    }
    controller->notifyListenersSoon();
    // One search, six pictures and six tone refreshes make 13. Waiting for them all means that
    // every kind of request has left the client before the controller is destroyed.
    ASSERT_TRUE (pumpUntil ([&] { return server().requests().size() >= 13; }));

    const auto published = log.states.size();
    controller.reset();
    // Every reply and the delayed publication arrive to nothing: the publication's timer is
    // due before a longer one started now, and the replies were posted before the reset.
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (200));
    // More than one round, as delivering a message may post a further one.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    // The log was never removed as a listener and outlives the controller, so a late publication
    // would still land in it and raise the count.
    EXPECT_EQ (log.states.size(), published);
}

} // namespace
} // namespace servicetest
