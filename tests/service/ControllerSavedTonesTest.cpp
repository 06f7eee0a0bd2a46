// The saved-tone lists and library flags, with a library double.

#include "support/ControllerTestBase.h"

#include "service/SavedToneLibrary.h"

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Held by both the test and the library double. The controller owns the double, so this shared
// part is how a test changes its answers and reads its calls afterwards.
struct FakeLibraryData
{
    SavedToneLists saved;
    SavedToneLists recent;
    bool hasFavorites = false;
    bool hasCreated = false;
    int recentReads = 0;
    ModelCollection lastCollection = ModelCollection::manual;
    juce::String lastSearch;
};

class FakeLibrary final : public SavedToneLibrary
{
public:
    explicit FakeLibrary (std::shared_ptr<FakeLibraryData> d) : data (std::move (d)) {}

    // Returns the same lists for every search and collection and only records what was asked.
    // Whatever is missing from the state was therefore filtered out by the controller.
    SavedToneLists collectLibraryTones (const juce::String& search, bool, ModelCollection collection) override
    {
        data->lastCollection = collection;
        data->lastSearch = search;
        return data->saved;
    }

    bool hasAssetsInCollection (ModelCollection collection) override
    {
        // Collections other than favorites and created report no assets, whatever the flags say.
        return collection == ModelCollection::favorites ? data->hasFavorites : collection == ModelCollection::created && data->hasCreated;
    }

    SavedToneLists loadRecentPacks (const juce::String&, bool, bool) override
    {
        ++data->recentReads;
        return data->recent;
    }

private:
    std::shared_ptr<FakeLibraryData> data;
};

// Builds a tone with its details known and a model downloaded, which is what keeps a favourite
// listed while signed out. Tests that need less clear a field or start from a bare Tone.
Tone tone (std::int64_t id, AssetCategory category, const char* title = "t")
{
    Tone t;
    t.id = id;
    t.category = category;
    t.title = title;
    t.description = "known";
    t.favorited = true;
    t.hasDownloadedModels = true;
    return t;
}

// Keeps the list's order, so comparing the result checks the order of the tones too.
juce::Array<std::int64_t> ids (const juce::Array<Tone>& tones)
{
    juce::Array<std::int64_t> result;
    for (const auto& t : tones)
        result.add (t.id);
    return result;
}

class ControllerSavedTonesTest : public servicetest::ControllerTestBase
{
protected:
    void SetUp() override
    {
        ControllerTestBase::SetUp();
        // The keys are category groups, and a group can hold more than one category: group 2 has
        // both an amp and an ampCabCombo.
        library->saved.tonesByCategory = { { 0, { tone (1, AssetCategory::pedal) } },
                                           { 2, { tone (3, AssetCategory::amp), tone (4, AssetCategory::ampCabCombo) } },
                                           { 7, { tone (8, AssetCategory::other) } } };
        library->hasFavorites = true;
        controller->setLibraryForTesting (std::make_unique<FakeLibrary> (library));
    }

    // Sets the state directly instead of through fetchUser(), so that no user request and none of
    // its follow-up work mixes with what a test counts.
    void signIn()
    {
        server().acceptTokens ({ "a" }, {});
        storeSession ("a", "", 3600000);
        controller->setAuthState (AuthState::signedIn, "Signed in to TONE3000.", false);
    }

    std::shared_ptr<FakeLibraryData> library = std::make_shared<FakeLibraryData>();
};

TEST_F (ControllerSavedTonesTest, savedSourcesListWhileSignedOutAndBrowseShowsNothing)
{
    controller->setBrowserSelectionForTesting (BrowserSource::favorites, BrowserCategory::all, " plexi ");
    controller->refreshLibraryTones ("Showing saved tones.");
    EXPECT_EQ (library->lastCollection, ModelCollection::favorites);
    // The text reaches the library with its spaces; the controller does not trim it on the way.
    EXPECT_EQ (library->lastSearch, " plexi ");
    EXPECT_EQ (ids (state().tones), (juce::Array<std::int64_t> { 1, 3, 4, 8 })); // categories in order
    EXPECT_TRUE (state().sourceAvailable);
    EXPECT_TRUE (state().hasFavorites);
    EXPECT_TRUE (state().hasSavedTones);
    EXPECT_FALSE (state().hasCreated);
    EXPECT_EQ (state().statusMessage, "Showing saved tones.");
    EXPECT_FALSE (state().canRetry);

    // Signed out, a favourite without anything saved is not listed.
    library->saved.tonesByCategory[2].getReference (0).hasDownloadedModels = false;
    controller->refreshLibraryTones ("Showing saved tones.");
    EXPECT_EQ (ids (state().tones), (juce::Array<std::int64_t> { 1, 4, 8 }));

    // The browse source lists the service, which needs a sign-in.
    controller->setBrowserSelectionForTesting (BrowserSource::browse, BrowserCategory::all, {});
    // No refresh is called here: changing the selection must by itself clear the favourites listed
    // before.
    EXPECT_TRUE (state().tones.isEmpty());
    EXPECT_TRUE (state().toneListsByCategory.empty());
    EXPECT_FALSE (state().sourceAvailable);
}

TEST_F (ControllerSavedTonesTest, aSelectedCategoryNeedsBothGroupAndOwnCategory)
{
    controller->setBrowserSelectionForTesting (BrowserSource::created, BrowserCategory::amp, {});
    controller->refreshLibraryTones ("Showing saved tones.");
    EXPECT_EQ (library->lastCollection, ModelCollection::created);
    // Group 2 also holds tone 4, but as an ampCabCombo it is not an amp, so the group alone does
    // not get it listed.
    EXPECT_EQ (ids (state().tones), (juce::Array<std::int64_t> { 3 }));

    controller->setBrowserSelectionForTesting (BrowserSource::created, BrowserCategory::pedal, {});
    controller->refreshLibraryTones ("Showing saved tones.");
    EXPECT_EQ (ids (state().tones), (juce::Array<std::int64_t> { 1 }));
}

TEST_F (ControllerSavedTonesTest, toneKnownOnlyByIdIsListedAndItsMetadataRequestedOnce)
{
    // Has no title, description or downloaded model. It is listed all the same, because the user
    // is signed in and it is a favourite.
    Tone bare;
    bare.id = 42;
    bare.category = AssetCategory::amp;
    bare.favorited = true;
    library->saved.tonesByCategory[2].add (bare);
    signIn();
    controller->setBrowserSelectionForTesting (BrowserSource::favorites, BrowserCategory::all, {});
    // The delay keeps the first request unanswered while the second refresh runs. The empty body
    // then brings no details, and even so the tone must not be requested again.
    server().script ("/api/v1/tones/42", R"([{"delay": 1, "body": "{}"}])");

    controller->refreshLibraryTones ("Showing saved tones.");
    controller->refreshLibraryTones ("Showing saved tones.");
    EXPECT_TRUE (ids (state().tones).contains (42));
    ASSERT_TRUE (waitForRequests ("/api/v1/tones/42", 1));
    ASSERT_TRUE (waitUntilRepliesHandled());
    // The count must return to 0 after the reply; a request that stayed counted would look as if
    // it were still running.
    EXPECT_EQ (controller->getMetadataRefreshesInFlightForTesting(), 0);
    EXPECT_EQ (server().requests ("/api/v1/tones/42").size(), 1);
    EXPECT_EQ (server().requests ("/api/v1/tones/42")[0]["headers"]["authorization"].toString(), "Bearer a");
}

TEST_F (ControllerSavedTonesTest, signedOutQueuesNoMetadataRequest)
{
    // Queued directly, without a list refresh, so the sign-in check tested here is the one in the
    // queue itself.
    controller->queueMetadataRefresh (tone (5, AssetCategory::amp));
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (controller->getMetadataRefreshesInFlightForTesting(), 0);
    EXPECT_TRUE (server().requests().isEmpty());

    // Nor was the tone kept for later: signed in, the queue sends the next tone's request
    // and empties, and the first never follows.
    signIn();
    controller->queueMetadataRefresh (tone (6, AssetCategory::amp));
    ASSERT_TRUE (waitForRequests ("/api/v1/tones/6", 1));
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (controller->getMetadataRefreshesInFlightForTesting(), 0);
    // Checked once the later request is finished and the queue is empty, so a tone 5 that had been
    // kept would have been sent by now.
    EXPECT_TRUE (server().requests ("/api/v1/tones/5").isEmpty());
}

TEST_F (ControllerSavedTonesTest, theSignedInUserFetchRefreshesTheSlotsToneOnce)
{
    const auto shared = tone (9, AssetCategory::pedal);
    // The first and third slots hold the same tone and the second is empty. The empty slot must be
    // skipped and the shared tone requested once.
    controller->setLoadedSlotsForTesting ({ shared, std::nullopt, shared }, {});
    server().acceptTokens ({ "a" }, {});
    storeSession ("a", "", 3600000);
    controller->fetchUser();
    ASSERT_TRUE (waitForMessage ("Signed in to TONE3000."));
    ASSERT_TRUE (waitForRequests ("/api/v1/tones/9", 1));
    // Waits on after the first request, so that a second one for the same tone would be there to
    // count.
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (server().requests ("/api/v1/tones/9").size(), 1);
}

TEST_F (ControllerSavedTonesTest, recentModelsAndAStorelessRestore)
{
    library->recent.tonesByCategory = { { 3, { tone (30, AssetCategory::cab) } } };
    controller->setBrowserSelectionForTesting (BrowserSource::recent, BrowserCategory::all, {});
    // No session has been stored, so the restore ends signed out and lists the selected source
    // from the library. One read is expected, so the list must not be loaded twice on the way.
    controller->restoreSessionFromKeychain();
    ASSERT_TRUE (waitForMessage ("Showing saved tones. Log in to browse TONE3000."));
    EXPECT_EQ (library->recentReads, 1);
    EXPECT_EQ (ids (state().tones), (juce::Array<std::int64_t> { 30 }));
    EXPECT_TRUE (state().sourceAvailable);
}

TEST (BrowserViewState, clearResultsKeepsSignInSelectionsAndFlags)
{
    BrowserViewState view;
    view.authState = AuthState::signedIn;
    view.statusMessage = "m";
    view.source = BrowserSource::created;
    view.category = BrowserCategory::cab;
    view.hasFavorites = true;
    view.tones.add (Tone());
    view.modelsByTone[1].add (Model());
    view.toneListsByCategory[0].add (Tone());
    // All three flags are raised first, so the combined check below fails if clearResults() leaves
    // even one of them set.
    view.loading = view.loadingMore = view.hasMorePages = true;
    view.clearResults();

    EXPECT_TRUE (view.tones.isEmpty());
    EXPECT_TRUE (view.modelsByTone.empty());
    EXPECT_TRUE (view.toneListsByCategory.empty());
    EXPECT_FALSE (view.loading || view.loadingMore || view.hasMorePages);
    // From here on the checks cover what must survive: clearing results for a new listing must not
    // sign the user out or change the chosen source and category.
    EXPECT_EQ (view.authState, AuthState::signedIn);
    EXPECT_EQ (view.statusMessage, "m");
    EXPECT_EQ (view.source, BrowserSource::created);
    EXPECT_EQ (view.category, BrowserCategory::cab);
    EXPECT_TRUE (view.hasFavorites);
}

} // namespace
