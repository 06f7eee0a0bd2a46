// Models of a tone, the metadata refresh, artwork and favourites against the stand-in.

#include "BrowsingFixture.h"

#include "library/SafePaths.h"

namespace servicetest
{
namespace
{

// Opens tones from a search page and checks what the controller fetches for them: model lists,
// refreshed metadata, pictures and favourite changes. Most tests script replies for the local test
// server, sign in, often through showTones, trigger one controller call and pump the message loop
// until the visible tone, the request log or an in-flight counter shows the result. Replies are
// delayed where a test needs work to overlap, for limits on parallel requests or for coalesced
// changes. Request counts are part of the results, as they prove that repeated or refused calls
// sent nothing.
const juce::String modelsPath = "/api/v1/models";

class ToneDetailsTest : public BrowsingFixture
{
protected:
    // A signed-in search page holding the given tones.
    void showTones (const juce::StringArray& tones)
    {
        signIn();
        script ("/api/v1/tones/search", pageReply (tones, 1, 1));
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (waitForStatus ("No more results found."));
    }

    // Returns a copy, so a test has to call it again to see a change. An id that is not in the
    // list gives a default Tone, so callers ask for tones they have put there.
    Tone visibleTone (std::int64_t id)
    {
        for (const auto& tone : state().tones)
            if (tone.id == id)
                return tone;
        return {};
    }
};

TEST_F (ToneDetailsTest, aNamToneAsksTwiceKeepsA2OverA1AndFullOverLiteAndRecounts)
{
    showTones ({ toneJson (7) });
    // The body is itself JSON carried as a string, which is why it passes through JSON::toString
    // for quoting and escaping. The four entries shrink to two: Twin in architecture 1 gives way
    // to Twin in architecture 2, the lite copy of model 2 gives way to the full one, and Deluxe
    // stands alone.
    script (modelsPath, "{\"body\": " + juce::JSON::toString ("{\"data\": [" + modelJson (1, "Twin", "1") + ", " + modelJson (2, "Twin", "2", "lite") + "]}") + "}, "
                        + "{\"body\": " + juce::JSON::toString ("{\"data\": [" + modelJson (2, "Twin", "2") + ", " + modelJson (3, "Deluxe", "custom") + "]}") + "}");

    controller->toggleToneModels (7);
    // The flag is set within the call, before any reply can arrive.
    EXPECT_TRUE (visibleTone (7).modelsLoading);
    controller->toggleToneModels (7); // closing sends nothing more
    // Opening the tone again while its list is still loading must join the running request; the
    // count of two below would otherwise be exceeded.
    controller->toggleToneModels (7);
    ASSERT_TRUE (pumpUntil ([&] { return ! visibleTone (7).modelsLoading; }));

    const auto requests = server().requests (modelsPath);
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0]["query"]["tone_id"].toString(), "7");
    // The first request leaves the architecture open and the second asks for 2, so the merged list
    // can hold models that one of the two replies lacks.
    EXPECT_FALSE (requests[0]["query"].hasProperty ("architecture"));
    EXPECT_EQ (requests[1]["query"]["architecture"].toString(), "2");

    const auto models = state().modelsByTone[7];
    ASSERT_EQ (models.size(), 2);
    EXPECT_EQ (models[0].name, "Deluxe");
    EXPECT_EQ (models[1].id, 2);
    EXPECT_EQ (models[1].size, "standard");
    // The full model is kept, but the fact that a lite version was seen is carried over to it.
    EXPECT_TRUE (models[1].supportsLite);

    const auto tone = visibleTone (7);
    // The counts are taken from the merged list and not from the raw replies: 2 models, of which 1
    // is architecture 2 and 1 custom. The architecture 1 Twin was dropped, so its count is 0.
    EXPECT_EQ (tone.availableModelsCount, 2);
    EXPECT_EQ (tone.a2ModelsCount, 1);
    EXPECT_EQ (tone.customModelsCount, 1);
    EXPECT_EQ (tone.a1ModelsCount, 0);
    EXPECT_TRUE (tone.modelsError.isEmpty());
}

TEST_F (ToneDetailsTest, anImpulseToneAsksOnceAndAnEmptyListShowsTheNoModelsText)
{
    showTones ({ toneJson (8, "cab", "ir") });
    // One model does come back, but as a zip, which is not usable here. The list counts as empty
    // after filtering, and the text has to say so instead of leaving the tone blank.
    script (modelsPath, "{\"body\": " + juce::JSON::toString ("{\"data\": [" + modelJson (1, "Room", "", "", "zip", "cab") + "]}") + "}");
    controller->toggleToneModels (8);
    ASSERT_TRUE (pumpUntil ([&] { return ! visibleTone (8).modelsLoading; }));
    // Pending work is drained before counting, so that a second request, as a nam tone would make,
    // could not slip past the check.
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_EQ (requestsTo (modelsPath), 1);
    EXPECT_EQ (visibleTone (8).modelsError, "No compatible TONE3000 models were returned.");
}

TEST_F (ToneDetailsTest, theFirstModelOfAnOpenedToneIsDownloadedAndLoaded)
{
    showTones ({ toneJson (9) });
    script ("/files/twin.nam", "{\"body\": \"model bytes\"}");
    const auto url = server().origin() + "/files/twin.nam";
    // The second list request fails with 500, yet the model from the first reply must still be
    // downloaded and loaded. The model's address points back at the test server, where the file
    // was scripted above.
    script (modelsPath, "{\"body\": " + juce::JSON::toString ("{\"data\": [{\"id\": 4, \"name\": \"Twin\", \"architecture\": \"2\", \"format\": \"nam\", \"gear\": \"amp\", \"model_url\": \"" + url + "\"}]}") + "}, "
                        + statusReply (500));
    // The second argument asks for the first model to be loaded once the list is there, beyond
    // merely opening the tone.
    controller->toggleToneModels (9, true);
    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty(); }));
    EXPECT_EQ (requestsTo ("/files/twin.nam"), 1);
}

TEST_F (ToneDetailsTest, aMetadata404MarksTheToneManualAndUnfavoritedAndAtMostTenAreInFlight)
{
    // The tone starts as a favourite, so the cleared flag after the 404 is a real change.
    showTones ({ toneJson (11, "amp", "nam", "\"favorited\": true") });
    script ("/api/v1/tones/11", statusReply (404));
    Tone tone;
    tone.id = 11;
    controller->queueMetadataRefresh (tone);
    ASSERT_TRUE (pumpUntil ([&] { return visibleTone (11).manual; }));
    EXPECT_FALSE (visibleTone (11).favorited);

    for (int id = 100; id < 112; ++id)
    {
        // Each reply takes 0.8 s, which keeps the first ten refreshes open while the loop queues
        // the rest.
        script ("/api/v1/tones/" + juce::String (id), statusReply (200, 0.8, toneJson (id)));
        Tone queued;
        queued.id = id;
        controller->queueMetadataRefresh (queued);
    }
    // Twelve were queued; ten are running and two wait for a free place.
    EXPECT_EQ (controller->getMetadataRefreshesInFlightForTesting(), 10);
    // The 2 stands for the search and the refresh of tone 11 made earlier; the 12 are this loop's.
    // Reaching the sum shows that the two waiting refreshes were started later and not dropped.
    ASSERT_TRUE (pumpUntil ([&] { return server().requests().size() >= 2 + 12; }));
    ASSERT_TRUE (pumpUntil ([&] { return controller->getMetadataRefreshesInFlightForTesting() == 0; }));
}

TEST_F (ToneDetailsTest, artworkIsFetchedOverHttpsOnlyWithRedirectsCheckedAndOncePerAddress)
{
    signIn();
    const auto origin = server().origin();
    // The delay keeps this download open while the next call asks for the same address.
    script ("/img/a.png", statusReply (200, 0.5, "picture"));
    // Redirects from https to plain http, which must not be followed.
    script ("/img/b.png", "{\"status\": 302, \"headers\": {\"Location\": \"http://127.0.0.1:1/plain.png\"}}");
    // A relative Location, to be resolved against the address that sent it. It stays on https, so
    // it is followed.
    script ("/img/c.png", "{\"status\": 302, \"headers\": {\"Location\": \"/img/d.png\"}}");
    script ("/img/d.png", statusReply (200, 0.0, "redirected picture"));

    const auto toneWith = [] (std::int64_t id, const juce::String& url)
    {
        Tone tone;
        tone.id = id;
        tone.imageUrl = url;
        return tone;
    };

    controller->downloadImageIfNeeded (toneWith (1, origin + "/img/a.png"));
    controller->downloadImageIfNeeded (toneWith (2, origin + "/img/a.png")); // the same address: not queued
    // Same host and path as the first address but over http; the call cuts the scheme off the
    // origin and puts the other one in front.
    controller->downloadImageIfNeeded (toneWith (3, "http://" + origin.fromFirstOccurrenceOf ("https://", false, false) + "/img/a.png"));
    controller->downloadImageIfNeeded (toneWith (4, origin + "/img/b.png"));
    controller->downloadImageIfNeeded (toneWith (5, origin + "/img/c.png"));
    // A user name in the address is reason enough to refuse it, even over https.
    controller->downloadImageIfNeeded (toneWith (6, "https://user@" + origin.fromFirstOccurrenceOf ("https://", false, false) + "/img/a.png"));

    ASSERT_TRUE (pumpUntil ([&] { return controller->getImageDownloadsInFlightForTesting() == 0 && requestsTo ("/img/d.png") == 1; }));
    ASSERT_TRUE (waitUntilRepliesHandled());
    // Tones 1, 2, 3 and 6 all name this picture, but just the first may send a request.
    EXPECT_EQ (requestsTo ("/img/a.png"), 1);
    EXPECT_EQ (requestsTo ("/img/b.png"), 1);
    EXPECT_EQ (requestsTo ("/plain.png"), 0);

    auto* library = controller->getLibraryStore();
    EXPECT_EQ (library->imageCacheFile (toneWith (1, origin + "/img/a.png")).loadFileAsString(), "picture");
    EXPECT_EQ (library->imageCacheFile (toneWith (5, origin + "/img/c.png")).loadFileAsString(), "redirected picture");
    // The refused redirect must leave no file, as one in the cache would pass for a finished
    // picture.
    EXPECT_FALSE (library->imageCacheFile (toneWith (4, origin + "/img/b.png")).exists());

    // A failed address may be asked for again.
    script ("/img/b.png", statusReply (200, 0.0, "now served"));
    controller->downloadImageIfNeeded (toneWith (4, origin + "/img/b.png"));
    ASSERT_TRUE (pumpUntil ([&] { return library->imageCacheFile (toneWith (4, origin + "/img/b.png")).exists(); }));
}

TEST_F (ToneDetailsTest, artworkRunsAtMostTenAtATime)
{
    signIn();
    // Two more than the limit, with distinct addresses so that none is merged with another, and
    // slow replies so that the downloads overlap.
    for (int i = 0; i < 12; ++i)
    {
        script ("/img/" + juce::String (i) + ".png", statusReply (200, 1.0, "p"));
        Tone tone;
        tone.id = 100 + i;
        tone.imageUrl = server().origin() + "/img/" + juce::String (i) + ".png";
        controller->downloadImageIfNeeded (tone);
    }
    EXPECT_LE (controller->getImageDownloadsInFlightForTesting(), 10);
    ASSERT_TRUE (pumpUntil ([&] { return controller->getImageDownloadsInFlightForTesting() == 0; }));
    // All twelve reach the server in the end, so the limit delays downloads but loses none.
    ASSERT_TRUE (pumpUntil ([&] { return server().requests().size() >= 12; }));
}

TEST_F (ToneDetailsTest, favoritesSendOneRequestPerToneCoalesceAndRollBackOnFailure)
{
    showTones ({ toneJson (21), toneJson (22) });
    const juce::String path21 = "/api/v1/tones/21/favorite";
    const juce::String path22 = "/api/v1/tones/22/favorite";
    // The slow first reply keeps the PUT open while the second toggle arrives. The 404 is meant
    // for the DELETE that follows it.
    script (path21, statusReply (200, 0.4) + ", " + statusReply (404));
    script (path22, statusReply (500));

    controller->toggleFavorite (21, true);
    controller->toggleFavorite (21, false);
    // The view shows the last wish at once, while the service is still handling the first. After
    // the PUT is answered, the difference between the two leads to the DELETE.
    EXPECT_FALSE (visibleTone (21).favorited);
    EXPECT_TRUE (visibleTone (21).favoriteSyncInProgress);
    ASSERT_TRUE (pumpUntil ([&] { return ! visibleTone (21).favoriteSyncInProgress; }));
    const auto requests = server().requests (path21);
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0]["method"].toString(), "PUT");
    EXPECT_EQ (requests[1]["method"].toString(), "DELETE");
    EXPECT_FALSE (visibleTone (21).favorited); // a DELETE answered 404 counts as done

    controller->toggleFavorite (22, true);
    ASSERT_TRUE (waitForStatus ("TONE3000 is not available right now. Try again later."));
    // The flag was switched on ahead of the reply and is taken back when the service answers 500.
    EXPECT_FALSE (visibleTone (22).favorited);
    // A failed favourite offers no retry, unlike a failed list page.
    EXPECT_FALSE (state().canRetry);

    // Signed out nothing changes or leaves.
    controller->setAuthState (AuthState::signedOut, "", false);
    controller->toggleFavorite (21, true);
    ASSERT_TRUE (waitUntilRepliesHandled());
    // Still the PUT and the DELETE from above, so the signed-out toggle sent nothing.
    EXPECT_EQ (requestsTo (path21), 2);
}

} // namespace
} // namespace servicetest
