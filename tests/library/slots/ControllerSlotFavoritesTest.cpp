// The favourite star of a slot's tone: the controller's record of the user's latest
// change and of the service's answer against what the library and the tone say, for a
// slot loaded before and after the change.

#include "support/ControllerFixture.h"

#include "library/LibraryStore.h"

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

class ControllerSlotFavoritesTest : public librarytest::ControllerFixture
{
protected:
    void signIn()
    {
        server().acceptTokens ({ "token" }, {});
        controller->setSessionForTesting ({ "token", "", juce::Time::currentTimeMillis() + 3600000 });
        controller->setAuthState (AuthState::signedIn, "Signed in to TONE3000.", false);
    }

    static juce::String favoritePath (std::int64_t toneId) { return "/api/v1/tones/" + juce::String (toneId) + "/favorite"; }

    // An amp model of the tone, its file at `file`.
    static Model ampModel (std::int64_t toneId, const juce::File& file)
    {
        Model model;
        model.id = 5;
        model.toneId = toneId;
        model.name = "Twin";
        model.gear = "amp";
        model.format = "nam";
        model.category = AssetCategory::amp;
        model.localFilePath = file;
        return model;
    }

    juce::File looseFile() const { return librarytest::writeFile (home().getChildFile ("lib/twin.nam"), "{}"); }

    LoadedAssetSummary ampSummary() const { return controller->getLoadedAmpAssetSummary(); }
    Tone ampTone() const { return controller->getLoadedAssetInfo (LoadedAssetSlot::amp).tone; }
};

TEST_F (ControllerSlotFavoritesTest, aPendingUnfavoriteShowsAtOnceOverTheLibrarysFavoritesCopy)
{
    auto& library = *controller->getLibraryStore();
    const auto file = librarytest::writeFile (library.collectionDirectory (ModelCollection::favorites).getChildFile ("Amps/model-5-Twin.nam"), "{}");
    LibraryAsset asset;
    asset.toneId = 7;
    asset.modelId = 5;
    asset.category = AssetCategory::amp;
    asset.collection = ModelCollection::favorites;
    asset.path = "Amps/model-5-Twin.nam";
    asset.format = "nam";
    asset.gear = "amp";
    library.assets = { asset };

    controller->loadLibraryModelIntoSlot (ampModel (7, file), false);
    signIn();
    EXPECT_TRUE (ampSummary().isFavorite);
    EXPECT_TRUE (ampSummary().favoriteKnown);

    server().script (favoritePath (7), R"([{"status": 200, "body": "{}", "delay": 0.5}])");
    controller->toggleFavorite (7, false);

    // The library keeps its copy until the service agrees; the star follows the user.
    auto summary = ampSummary();
    EXPECT_FALSE (summary.isFavorite);
    EXPECT_TRUE (summary.favoriteKnown); // still offered, to star it again
    EXPECT_TRUE (summary.favoriteSyncInProgress);
    EXPECT_TRUE (file.existsAsFile());

    ASSERT_TRUE (pumpUntil ([this] { return ! ampSummary().favoriteSyncInProgress; }));
    summary = ampSummary();
    EXPECT_FALSE (summary.isFavorite);
    EXPECT_FALSE (summary.favoriteFromService);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (server().requests (favoritePath (7))[0]["method"].toString(), "DELETE");
}

TEST_F (ControllerSlotFavoritesTest, aSlotLoadedWhileAFavoriteIsBeingSentShowsTheWishThenTheRollback)
{
    signIn();
    server().script (favoritePath (9), R"([{"status": 500, "body": "{}", "delay": 0.5}])");
    controller->toggleFavorite (9, true);

    // The tone is made from the model, so only the controller knows of the star.
    controller->loadLibraryModelIntoSlot (ampModel (9, looseFile()), false);
    EXPECT_TRUE (ampTone().favorited);
    EXPECT_TRUE (ampTone().favoriteSyncInProgress);
    EXPECT_TRUE (ampSummary().isFavorite);
    EXPECT_TRUE (ampSummary().favoriteSyncInProgress);

    ASSERT_TRUE (pumpUntil ([this] { return ! ampTone().favoriteSyncInProgress; }));
    EXPECT_FALSE (ampTone().favorited);
    EXPECT_FALSE (ampSummary().isFavorite);
    EXPECT_FALSE (ampSummary().favoriteSyncInProgress);
}

TEST_F (ControllerSlotFavoritesTest, aFavoriteTheServiceSettledReachesALaterSlotAndStaysShownSignedOut)
{
    // Starred in a list that was replaced before the reply: the library records nothing.
    signIn();
    librarytest::PublicationCounter published;
    controller->addListener (&published);
    controller->toggleFavorite (8, true);
    ASSERT_TRUE (pumpUntil ([&] { return published.viewChanges >= 2; })); // the change, then its answer
    controller->removeListener (&published);
    ASSERT_FALSE (controller->getLibraryStore()->hasAssetForTone (8, ModelCollection::favorites));

    controller->loadLibraryModelIntoSlot (ampModel (8, looseFile()), false);
    EXPECT_TRUE (ampTone().favorited);
    EXPECT_FALSE (ampTone().favoriteSyncInProgress);

    controller->setAuthState (AuthState::signedOut, "Signed out of TONE3000. Showing saved tones.", false);
    const auto summary = ampSummary();
    EXPECT_TRUE (summary.isFavorite);
    EXPECT_TRUE (summary.favoriteKnown);
    EXPECT_TRUE (summary.favoriteFromService);
    EXPECT_FALSE (summary.favoriteSyncInProgress);
}

} // namespace
} // namespace librarytest
