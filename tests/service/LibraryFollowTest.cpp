// The library following what the browser learned: a saved source brings the saved
// metadata of the shown tones up to date, and a downloaded picture reaches every
// collection that holds its tone and the artwork of the slot that holds it.

#include "BrowsingFixture.h"

#include <juce_graphics/juce_graphics.h>

namespace servicetest
{
namespace
{

// A small red picture as PNG bytes.
juce::MemoryBlock pngPicture (int width, int height)
{
    // The image starts out cleared and is then painted a solid red, so every pixel has a known
    // value before it is encoded.
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

// Ids are compared as text, so it makes no difference whether an entry stores its model id as a
// number or as a string. The first match wins, and an id that is not listed gives a void var,
// whose properties read as empty text.
juce::var entryOfModel (const juce::Array<juce::var>& entries, std::int64_t modelId)
{
    for (const auto& entry : entries)
        if (entry["modelId"].toString() == juce::String (modelId))
            return entry;
    return {};
}

class LibraryFollowTest : public BrowsingFixture
{
protected:
    // The description is the same for every tone built here, so finding "fresh words" in an index
    // entry shows that it came from the listing.
    static Tone shownTone (std::int64_t id, const juce::String& title)
    {
        Tone tone;
        tone.id = id;
        tone.title = title;
        tone.description = "fresh words";
        tone.gear = "amp";
        tone.format = "nam";
        tone.category = AssetCategory::amp;
        return tone;
    }

    static Model shownModel (std::int64_t id, std::int64_t toneId, ModelDownloadState downloadState)
    {
        Model model;
        model.id = id;
        model.toneId = toneId;
        model.name = "m" + juce::String (id);
        model.format = "nam";
        model.category = AssetCategory::amp;
        model.downloadState = downloadState;
        return model;
    }
};

// Two library entries differ in how the view lists their models: model 5 of tone 9 is downloaded,
// while model 6 of tone 10 is not. Both tones are listed under new titles, yet only the entry of
// model 5 may change.
TEST_F (LibraryFollowTest, aSavedSourceTakesTheShownMetadataOfDownloadedModelsOnly)
{
    addLibraryModel (ModelCollection::favorites, 9, 5, "Twin", "Old title");
    addLibraryModel (ModelCollection::created, 10, 6, "Room", "Kept title");
    // The lists are written straight into the view state, so no reply has to be scripted. Models
    // are keyed by the id of their tone.
    controller->updateViewStateForTesting ([] (BrowserViewState& v)
    {
        v.toneListsByCategory[(int) AssetCategory::amp] = { shownTone (9, "New title"), shownTone (10, "Other title") };
        v.modelsByTone[9] = { shownModel (5, 9, ModelDownloadState::downloaded) };
        v.modelsByTone[10] = { shownModel (6, 10, ModelDownloadState::notDownloaded) };
    });

    // The local source keeps the lists and leaves the library alone.
    controller->setBrowserSource (BrowserSource::local);
    EXPECT_EQ (entryOfModel (indexEntries (ModelCollection::favorites), 5)["toneTitle"].toString(), "Old title");

    // This switch works from the lists set above, so they must have survived the switch to the
    // local source. The entry that changes lies in favorites although the chosen source is
    // created: the update is not limited to the collection of that name.
    controller->setBrowserSource (BrowserSource::created);
    const auto twin = entryOfModel (indexEntries (ModelCollection::favorites), 5);
    EXPECT_EQ (twin["toneTitle"].toString(), "New title");
    EXPECT_EQ (twin["toneDescription"].toString(), "fresh words");
    // The search text is rebuilt along with the title, and begins with the title followed by the
    // description.
    EXPECT_TRUE (twin["searchText"].toString().startsWith ("New title fresh words")) << twin["searchText"].toString();
    EXPECT_EQ (entryOfModel (indexEntries (ModelCollection::created), 6)["toneTitle"].toString(), "Kept title");
    EXPECT_EQ (state().statusMessage, "Showing saved tones.");
}

TEST_F (LibraryFollowTest, aPictureGoesIntoEveryCollectionHoldingTheToneAndIntoTheSlotThatHoldsIt)
{
    addLibraryModel (ModelCollection::favorites, 9, 5, "Twin");
    addLibraryModel (ModelCollection::created, 9, 6, "Room");
    addLibraryModel (ModelCollection::favorites, 4, 7, "Other");

    // Width and height differ, so a picture decoded with its sides swapped would fail the size
    // checks below.
    const auto picture = pngPicture (3, 2);
    // PNG bytes cannot stand in a JSON string as they are, so the scripted body carries them as
    // Base64.
    script ("/img/twin.png", "{\"status\": 200, \"bodyBase64\": \"" + juce::Base64::toBase64 (picture.getData(), picture.getSize()) + "\"}");
    const auto url = server().origin() + "/img/twin.png";

    // Restoring this tree puts tone 9 into the amp slot, with its picture known only by URL.
    juce::ValueTree tree ("Tone3000Browser");
    tree.setProperty ("currentNamToneId", "9", nullptr);
    tree.setProperty ("currentNamToneMetadataJson", "{\"id\": \"9\", \"gear\": \"amp\", \"format\": \"nam\", \"title\": \"Twin\", \"imageUrl\": \"" + url + "\"}", nullptr);
    controller->restoreBrowserState (tree);
    // The wait below looks for this same property, so it must be absent before the download
    // starts.
    ASSERT_FALSE (sessionState.copyTree().hasProperty ("currentNamArtworkImageData"));
    controller->updateViewStateForTesting ([] (BrowserViewState& v)
    {
        // The tone is put into both the category's list and the shown list, because the end of the
        // test reads its picture from each of them.
        v.toneListsByCategory[(int) AssetCategory::amp] = { shownTone (9, "Twin") };
        v.tones = v.toneListsByCategory[(int) AssetCategory::amp];
    });

    Tone tone;
    tone.id = 9;
    tone.category = AssetCategory::amp;
    tone.imageUrl = url;
    controller->downloadImageIfNeeded (tone);
    // The checks up to the next wait read their results at once, so the cached file and the
    // collections' copies must be in place by the time the session holds the artwork.
    ASSERT_TRUE (pumpUntil ([&] { return sessionState.copyTree().hasProperty ("currentNamArtworkImageData"); }));

    const auto cached = library().imageCacheFile (tone);
    juce::MemoryBlock cachedBytes;
    ASSERT_TRUE (cached.loadFileAsData (cachedBytes));
    EXPECT_EQ (cachedBytes, picture);

    // Each collection holding the tone has its own copy, named in its rewritten index;
    // other tones' entries keep none.
    for (const auto collection : { ModelCollection::favorites, ModelCollection::created })
    {
        // Tone 9 is held as model 5 in favorites and as model 6 in created.
        const auto entry = entryOfModel (indexEntries (collection), collection == ModelCollection::favorites ? 5 : 6);
        const auto copyPath = entry["imageCachePath"].toString();
        EXPECT_TRUE (copyPath.startsWith (".image-cache/")) << copyPath;
        juce::MemoryBlock copy;
        EXPECT_TRUE (library().collectionDirectory (collection).getChildFile (copyPath).loadFileAsData (copy));
        EXPECT_EQ (copy, picture);
    }
    // Model 7 belongs to tone 4 but shares the favorites index with model 5, so rewriting that
    // index must leave its entry without a picture.
    EXPECT_EQ (entryOfModel (indexEntries (ModelCollection::favorites), 7)["imageCachePath"].toString(), "");

    // The slot holding the tone: its artwork path, its embedded PNG and its tone's picture.
    const auto saved = sessionState.copyTree();
    // The slot points at the shared cached file, not at the copy of a collection.
    EXPECT_EQ (saved["currentNamArtworkPath"].toString(), cached.getFullPathName());
    // The pointer is null when the property holds no binary data, so this is asserted before it is
    // dereferenced. The bytes belong to the saved tree, which has to outlive their use below.
    const auto* png = saved["currentNamArtworkImageData"].getBinaryData();
    ASSERT_NE (png, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (png->getData(), png->getSize());
    EXPECT_EQ (image.getWidth(), 3);
    EXPECT_EQ (image.getHeight(), 2);
    // The check reads from the stream, so it gets a new one at the start of the data; false means
    // the stream refers to the bytes without copying them.
    EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (*std::make_unique<juce::MemoryInputStream> (*png, false)));
    EXPECT_EQ (controller->getLoadedAssetInfo (LoadedAssetSlot::amp).tone.localImagePath, cached);
    EXPECT_FALSE (saved.hasProperty ("currentPedalArtworkPath"));
    EXPECT_FALSE (saved.hasProperty ("currentPedalArtworkImageData"));

    // The listed tone shows the picture; asked again, the cached file is announced without a request.
    ASSERT_TRUE (pumpUntil ([&] { return state().tones.size() == 1 && state().tones[0].localImagePath == cached; }));
    // Clearing the path first means the next wait can end only when the picture is announced
    // again. getReference is needed because indexing a juce::Array returns a copy, and the change
    // would be lost.
    controller->updateViewStateForTesting ([] (BrowserViewState& v) { v.toneListsByCategory[(int) AssetCategory::amp].getReference (0).localImagePath = juce::File(); });
    controller->downloadImageIfNeeded (tone);
    ASSERT_TRUE (pumpUntil ([&] { return state().toneListsByCategory[(int) AssetCategory::amp][0].localImagePath == cached; }));
    // One request covers both calls, so the second was answered from the cached file.
    EXPECT_EQ (requestsTo ("/img/twin.png"), 1);
}

} // namespace
} // namespace servicetest
