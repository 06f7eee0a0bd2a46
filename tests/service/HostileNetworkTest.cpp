// The controller against a hostile or failing network: destroyed while a download trickles
// or stalls or a search stalls, downloads and artwork redirected to plain http, a search
// reply cut short or without end, and a picture sent compressed.

#include "BrowsingFixture.h"

#include "support/GzippedText.h"
#include "support/ShortDeadlines.h"

namespace servicetest
{
namespace
{

const juce::String modelsPath = "/api/v1/models";
const juce::String searchPath = "/api/v1/tones/search";
const juce::String unavailableText = "TONE3000 is unavailable. Check your internet connection.";

class HostileNetworkTest : public BrowsingFixture
{
protected:
    // Model 4 of the amp tone 9, served at `path` of the stand-in.
    Model modelAt (const juce::String& path)
    {
        Model m;
        m.id = 4;
        m.toneId = 9;
        m.name = "Twin";
        m.gear = "amp";
        m.format = "nam";
        m.category = AssetCategory::amp;
        m.modelUrl = server().origin() + path;
        return m;
    }

    // Starts the download of `model` by one of the two roads: the first model of an opened
    // tone in the browser's rows, or a pick in the amp slot's pack selector.
    void startDownload (const Model& model, bool packRoad)
    {
        if (packRoad)
        {
            controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, model.toneId, model);
            return;
        }

        signIn();
        script (searchPath, pageReply ({ toneJson (model.toneId) }, 1, 1));
        controller->submitCurrentSourceRequest (false);
        ASSERT_TRUE (waitForStatus ("No more results found."));
        const auto list = "{\"data\": [{\"id\": " + juce::String (model.id) + ", \"name\": \"" + model.name
                        + "\", \"architecture\": \"2\", \"format\": \"nam\", \"gear\": \"amp\", \"model_url\": \"" + model.modelUrl + "\"}]}";
        script (modelsPath, "{\"body\": " + juce::JSON::toString (list) + "}, " + statusReply (500));
        controller->toggleToneModels (model.toneId, true);
    }

    Model cachedCopy (const Model& model)
    {
        for (const auto& cached : controller->getCachedModelsForTone (model.toneId))
            if (cached.id == model.id)
                return cached;
        return {};
    }

    // Model files anywhere below the library's folders (the temporary session's among them).
    juce::Array<juce::File> filesBelow (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*.nam;*.tmp;*.png");
    }
};

TEST_F (HostileNetworkTest, destroyingTheControllerMidDownloadOrSearchReturnsAtOnceAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        const char* reply;
        bool download;
        bool packRoad;
    };

    // A trickle of 2 kB/s and a stall longer than the transport's 60 s stall rule: only
    // stopping them lets the controller go in time.
    const Case cases[] = {
        { "a trickling download in the rows", R"({"bodyBytes": 400000, "trickle": [1000, 0.5]})", true, false },
        { "a stalled download in the rows", R"({"bodyBytes": 400000, "stallAfter": 70000, "stallSeconds": 90})", true, false },
        { "a trickling download of a pack pick", R"({"bodyBytes": 400000, "trickle": [1000, 0.5]})", true, true },
        { "a stalled download of a pack pick", R"({"bodyBytes": 400000, "stallAfter": 70000, "stallSeconds": 90})", true, true },
        { "a stalled search", R"({"bodyBytes": 5000, "stallAfter": 100, "stallSeconds": 90})", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server().reset();
        makeController();
        const auto model = modelAt ("/files/slow.nam");

        if (c.download)
        {
            script ("/files/slow.nam", c.reply);
            startDownload (model, c.packRoad);
            ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (model).downloadProgress > 0.0; }));
        }
        else
        {
            signIn();
            script (searchPath, c.reply);
            controller->submitCurrentSourceRequest (false);
            ASSERT_TRUE (pumpUntil ([&] { return requestsTo (searchPath) == 1; }));
        }

        juce::Thread::sleep (300);
        const auto libraryRoot = library().libraryRoot;
        const auto tempRoot = library().tempRoot;
        if (c.download)
        {
            EXPECT_EQ (filesBelow (tempRoot).size(), 1); // the partial file
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();
        controller.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0); // the controller's wait for its jobs

        EXPECT_TRUE (filesBelow (libraryRoot).isEmpty());
        EXPECT_TRUE (filesBelow (tempRoot).isEmpty());
        EXPECT_TRUE (ampModel.files.empty());
    }
}

TEST_F (HostileNetworkTest, aDownloadRedirectedToPlainHttpSavesNothingOnEitherRoad)
{
    for (const bool packRoad : { false, true })
    {
        SCOPED_TRACE (packRoad ? "pack pick" : "rows");
        server().reset();
        makeController();
        const auto model = modelAt ("/files/moved.nam");
        script ("/files/moved.nam", "{\"status\": 302, \"headers\": {\"Location\": " + juce::JSON::toString (server().plainOrigin() + "/files/plain.nam") + "}}");
        script ("/files/plain.nam", "{\"body\": \"model bytes over plain http\"}");

        startDownload (model, packRoad);
        ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (model).downloadState == ModelDownloadState::error; }));

        EXPECT_EQ (cachedCopy (model).errorMessage, unavailableText);
        EXPECT_TRUE (ampModel.files.empty());
        EXPECT_TRUE (library().assets.empty());
        EXPECT_TRUE (filesBelow (library().libraryRoot).isEmpty());
        EXPECT_TRUE (filesBelow (library().tempRoot).isEmpty());
        EXPECT_TRUE (server().plainHttpPaths().isEmpty());
    }
}

TEST_F (HostileNetworkTest, artworkRedirectedToPlainHttpIsNotFetched)
{
    signIn();
    script ("/img/moved.png", "{\"status\": 302, \"headers\": {\"Location\": " + juce::JSON::toString (server().plainOrigin() + "/img/plain.png") + "}}");
    script ("/img/plain.png", "{\"body\": \"picture over plain http\"}");
    Tone tone;
    tone.id = 5;
    tone.imageUrl = server().origin() + "/img/moved.png";

    controller->downloadImageIfNeeded (tone);
    ASSERT_TRUE (pumpUntil ([&] { return requestsTo ("/img/moved.png") == 1 && controller->getImageDownloadsInFlightForTesting() == 0; }));
    ASSERT_TRUE (waitUntilRepliesHandled());

    EXPECT_FALSE (library().imageCacheFile (tone).exists());
    EXPECT_TRUE (filesBelow (library().tempRoot).isEmpty());
    EXPECT_TRUE (server().plainHttpPaths().isEmpty());
}

TEST_F (HostileNetworkTest, aSearchReplyCutShortShowsAFailureAndOffersARetry)
{
    signIn();
    // Fewer bytes than announced, the first of them a readable start of the page.
    juce::StringArray tones;
    for (int id = 1; id <= 25; ++id)
        tones.add (toneJson (id));
    const auto page = "{\"page\": 1, \"total_pages\": 1, \"data\": [" + tones.joinIntoString (", ") + "]}";
    script (searchPath, "{\"body\": " + juce::JSON::toString (page) + ", \"cutAfter\": " + juce::String (page.length() / 2) + "}");

    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus (unavailableText));
    EXPECT_TRUE (state().canRetry);
    EXPECT_TRUE (state().tones.isEmpty());
    EXPECT_FALSE (state().loading);
}

TEST_F (HostileNetworkTest, aSearchReplyWithoutEndEndsAtItsDeadlineAndOffersARetry)
{
    const ShortDeadlines deadlines (1500, 60000);
    signIn();
    // 300 bytes a second for ever: above the stall rule, under the bound for hours.
    script (searchPath, R"({"endless": true, "trickle": [150, 0.5]})");

    controller->submitCurrentSourceRequest (false);
    ASSERT_TRUE (waitForStatus ("TONE3000 took too long to respond. Please try again."));
    EXPECT_TRUE (state().canRetry);
    EXPECT_FALSE (state().loading);
    EXPECT_TRUE (state().tones.isEmpty());
}

TEST_F (HostileNetworkTest, aPictureSentCompressedIsNotCached)
{
    signIn();
    script ("/img/zipped.png", "{\"headers\": {\"Content-Encoding\": \"gzip\"}, \"bodyBase64\": \"" + gzippedBase64 ("picture bytes") + "\"}");
    Tone tone;
    tone.id = 5;
    tone.imageUrl = server().origin() + "/img/zipped.png";

    controller->downloadImageIfNeeded (tone);
    ASSERT_TRUE (pumpUntil ([&] { return requestsTo ("/img/zipped.png") == 1 && controller->getImageDownloadsInFlightForTesting() == 0; }));
    ASSERT_TRUE (waitUntilRepliesHandled());

    EXPECT_FALSE (library().imageCacheFile (tone).exists());
    EXPECT_TRUE (filesBelow (library().tempRoot).isEmpty());
}

} // namespace
} // namespace servicetest
