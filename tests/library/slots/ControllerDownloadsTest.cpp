/*
 * Runs the controller's model downloads against a scripted server and checks where each one ends:
 * in the slot, the controller's cached model, the temporary collection with its index, or an
 * error. A fixture test scripts a reply for a path, builds a model whose address names that path,
 * starts the download and pumps messages until the slot receives a file or the cached copy changes
 * state. The calls return while the transfer is still under way, so outcomes are checked only
 * after such a wait. Two tests without the fixture look at the request alone, its address and its
 * limits, and send nothing.
 */
#include "support/ControllerFixture.h"
#include "support/GzippedText.h"

#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/ModelDownloadRequest.h"
#include "loader/ImpulseResponseDecoder.h"
#include "loader/ModelTextBound.h"
#include "service/ServiceEndpoints.h"

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

// The slot doubles of the base fixture add one entry to their files for each load, a repeated load
// of the same file included, so the tests read the size of that list as a count of loads.
class ControllerDownloadsTest : public librarytest::ControllerFixture
{
protected:
    // Tests with several models must pass different ids: the cached copy is looked up by id, and
    // the id is part of the file name, as in "model-42-Twin.nam". The tone id of 7 has to agree
    // with the tone id handed to the controller.
    Model model (const juce::String& url, std::int64_t id = 42)
    {
        Model m;
        m.id = id;
        m.toneId = 7;
        m.name = "Twin";
        m.gear = "amp";
        m.format = "nam";
        m.category = AssetCategory::amp;
        m.modelUrl = url;
        return m;
    }

    void scriptFile (const juce::String& path, const juce::String& reply)
    {
        // The server takes a JSON array of replies, so the single object is wrapped: {"status":
        // 200} is sent as [{"status": 200}].
        server().script (path, "[" + reply + "]");
    }

    // The state of the model's cached copy in the controller.
    ModelDownloadState stateOf (const Model& m)
    {
        const auto selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
        juce::ignoreUnused (selection);
        return cachedCopy (m).downloadState;
    }

    // Searches the controller's cached models of the model's tone by id. The result is a copy, so
    // a waiting test must call this again on each pass to see a change; a model that isn't cached
    // gives a default Model.
    Model cachedCopy (const Model& m)
    {
        const auto models = controller->getCachedModelsForTone (m.toneId);
        for (const auto& cached : models)
            if (cached.id == m.id)
                return cached;
        return {};
    }

    // Dereferences the store without a check, so it may be called only while the controller exists
    // and has one.
    LibraryStore& library() { return *controller->getLibraryStore(); }

    // Gives the path only. The file need not exist: a test whose only download fails relies on it
    // being absent.
    juce::File temporaryIndex() { return library().collectionDirectory (ModelCollection::temporary).getChildFile (".tone3000-library.json"); }
};

TEST_F (ControllerDownloadsTest, aPackPickDownloadsPromotesLoadsAndRemembersTheModel)
{
    // The delay keeps the reply outstanding while the pick is repeated and the downloading state
    // is checked below.
    scriptFile ("/files/twin.nam", R"({"status": 200, "body": "model bytes", "delay": 0.3})");
    const auto twin = model (server().origin() + "/files/twin.nam");

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, twin);
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, twin); // the same pick again
    controller->downloadModel (7, twin);                                       // and in the rows
    // No messages have been pumped yet, so the state must have been set within the calls
    // themselves.
    EXPECT_EQ (cachedCopy (twin).downloadState, ModelDownloadState::downloading);

    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty(); }));
    // The slot's load can be seen before the remaining replies are handled; the checks on files
    // and index below need both.
    ASSERT_TRUE (waitUntilRepliesHandled());

    // Three calls for the same model share one transfer.
    EXPECT_EQ (server().requests ("/files/twin.nam").size(), 1);
    EXPECT_EQ (server().requests ("/files/twin.nam")[0]["headers"]["authorization"].toString(), "");

    // The name is built from id, name and format (42, "Twin", "nam"), and the category chooses the
    // folder, "Amps".
    const auto target = library().categoryDirectory (ModelCollection::temporary, AssetCategory::amp).getChildFile ("model-42-Twin.nam");
    EXPECT_EQ (target.loadFileAsString(), "model bytes");
    EXPECT_EQ (ampModel.files.size(), 1u);
    EXPECT_EQ (ampModel.files[0], target);
    EXPECT_EQ (cachedCopy (twin).downloadState, ModelDownloadState::downloaded);

    const auto index = librarytest::readJsonFile (temporaryIndex());
    ASSERT_EQ (index["assets"].size(), 1);
    // Index paths are relative to the collection's directory, not absolute.
    EXPECT_EQ (index["assets"][0]["path"].toString(), "Amps/model-42-Twin.nam");
    // A finished download is promoted out of the session's downloads directory, so no partial file
    // may remain there.
    EXPECT_TRUE (library().tempSession().downloadsDirectory().findChildFiles (juce::File::findFiles, false).isEmpty());

    RecentModelsStore recents (StoragePaths::recentModelsFile());
    ASSERT_EQ (recents.packs.size(), 1u);
    EXPECT_EQ (recents.packs[0].models[0].id, 42);

    // Picking it again in the rows loads the library file without a request.
    controller->downloadModel (7, twin);
    // Checked without pumping: a model already in the library is loaded within the call. The count
    // goes from 1 to 2 while the request count stays at 1.
    EXPECT_EQ (ampModel.files.size(), 2u);
    EXPECT_EQ (server().requests ("/files/twin.nam").size(), 1);
}

TEST_F (ControllerDownloadsTest, progressReachesTheCachedModelWhileItDownloads)
{
    // Paced, so that the message loop sees the download between its pieces.
    scriptFile ("/files/big.nam", R"({"status": 200, "bodyBytes": 3000000, "trickle": [65536, 0.01]})");
    // At 65536 bytes a piece, 3000000 bytes make 46 pieces, which leaves many passes of the loop
    // in which a partial progress can be seen.
    const auto big = model (server().origin() + "/files/big.nam");

    double seen = 0.0;
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, big);
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto copy = cachedCopy (big);
        // Only progress reported in the downloading state counts. Otherwise a value set at
        // completion could satisfy the check although nothing was published on the way.
        if (copy.downloadState == ModelDownloadState::downloading)
            seen = std::max (seen, copy.downloadProgress);
        // The predicate also does the sampling above, so progress is read on each pass until the
        // slot has its file.
        return ! ampModel.files.empty();
    }));

    EXPECT_GT (seen, 0.0);
    EXPECT_LE (seen, 1.0);
    EXPECT_EQ (ampModel.files[0].getSize(), 3000000);
}

TEST_F (ControllerDownloadsTest, aDownloadPublishesItsProgressCoalescedAndReadsEachSlotFileOnce)
{
    // The amp slot holds a library model whose architecture is unknown, so whether it is a
    // slimmable container is learned from its file.
    scriptFile ("/files/amp.nam", R"({"status": 200, "body": "{\"architecture\": \"WaveNet\"}"})");
    // The id of 1 keeps this model apart from the cab's, which has id 2 and a tone of its own.
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, model (server().origin() + "/files/amp.nam", 1));
    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty(); }));
    // The amp download's last coalesced publication (50 ms) has gone out before counting.
    ASSERT_TRUE (waitUntilRepliesHandled());
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (50));

    librarytest::PublicationCounter counter;
    // Registered only after the amp download has gone quiet, so that its publications are not
    // counted as the cab's.
    controller->addListener (&counter);
    // The counter of file reads runs on from the amp load, so the check at the end compares a
    // difference, not the total.
    const auto readsBefore = controller->getFileInspectionsForTesting().getFileReadsForTesting();

    // About a hundred chunks of 64 KiB, each reported as progress.
    scriptFile ("/files/cab.nam", R"({"status": 200, "bodyBytes": 6000000})");
    auto cab = model (server().origin() + "/files/cab.nam", 2);
    cab.toneId = 8;
    cab.category = AssetCategory::cab;
    cab.gear = "cab";
    const auto started = juce::Time::getMillisecondCounter();
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::cab, 8, cab);
    ASSERT_TRUE (pumpUntil ([this] { return ! cabModel.files.empty(); }));
    // The time taken sets the allowance for publications: 200 ms would allow 200 / 50 + 12 = 16,
    // far fewer than the 92 chunks that 6000000 bytes make.
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);
    // Every publication the download set off has gone out, the last coalesced one too.
    ASSERT_TRUE (waitUntilRepliesHandled());
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (50));
    // The counter is a local object, so it has to be unregistered before the test returns.
    controller->removeListener (&counter);

    // Progress publishes at most once per 50 ms; the state changes of the download and
    // the load publish at once.
    EXPECT_LE (counter.viewChanges, elapsed / 50 + 12) << elapsed << " ms";
    // The amp slot's file was read before; the cab's new file is read once.
    EXPECT_LE (controller->getFileInspectionsForTesting().getFileReadsForTesting() - readsBefore, 2);
}

TEST_F (ControllerDownloadsTest, aFreshDownloadIsFoundByItsTonesAuthorMakeAndTag)
{
    Tone tone;
    tone.id = 7;
    tone.category = AssetCategory::amp;
    tone.title = "Blackface";
    tone.userName = "kim";
    tone.makes = { "Fender" };
    tone.tags = { "sparkle" };
    tone.gear = "amp";
    tone.format = "nam";
    // Author, make and tag belong to the tone; the model made here carries none of them. The tone
    // must be in the view's lists before the download starts, so that the library can store its
    // details with the file.
    controller->updateViewStateForTesting ([&tone] (BrowserViewState& view) { view.toneListsByCategory[(int) tone.category].add (tone); });

    scriptFile ("/files/twin.nam", R"({"status": 200, "body": "model bytes"})");
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, model (server().origin() + "/files/twin.nam"));
    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty(); }));

    // The words differ in case from the stored ones ("fender" for "Fender", "Sparkle" for
    // "sparkle"), so the search must ignore case.
    for (const auto* search : { "kim", "fender", "Sparkle", "blackface" })
    {
        const auto found = library().collectLibraryTones (search, false, ModelCollection::temporary);
        EXPECT_EQ (found.modelsByTone.count (7), 1u) << search;
    }
    // The counterpart to the loop: a search that ignored its text would pass there and fail here.
    EXPECT_TRUE (library().collectLibraryTones ("nothing like it", false, ModelCollection::temporary).modelsByTone.empty());
}

TEST_F (ControllerDownloadsTest, theTokenGoesOnlyToDownloadsUnderTheServiceApi)
{
    server().acceptTokens ({ "token-a" }, {});
    OAuthSession session;
    session.accessToken = "token-a";
    // 3600000 ms is an hour ahead, so the session has not expired while the test runs.
    session.expiresAtMilliseconds = juce::Time::currentTimeMillis() + 3600000;
    controller->setSessionForTesting (session);

    scriptFile ("/api/v1/files/a.nam", R"({"status": 200, "body": "a"})");
    scriptFile ("/files/b.nam", R"({"status": 200, "body": "b"})");

    // Both addresses are on the same server and differ in their path: the API base ends in
    // /api/v1, the other file lies directly under the origin. The host alone therefore can't
    // decide who gets the token.
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, model (server().apiBase() + "/files/a.nam", 1));
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::cab, 8, [this]
    {
        auto m = model (server().origin() + "/files/b.nam", 2);
        m.toneId = 8; // a cab tone of its own: a tone's models share its category
        m.category = AssetCategory::cab;
        m.gear = "cab";
        return m;
    }());

    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty() && ! cabModel.files.empty(); }));
    EXPECT_EQ (server().requests ("/api/v1/files/a.nam")[0]["headers"]["authorization"].toString(), "Bearer token-a");
    EXPECT_EQ (server().requests ("/files/b.nam")[0]["headers"]["authorization"].toString(), "");
}

TEST_F (ControllerDownloadsTest, anEmptyDownloadLeavesNoFileAndTheIndexUnchanged)
{
    scriptFile ("/files/empty.nam", R"({"status": 200, "body": ""})");
    const auto empty = model (server().origin() + "/files/empty.nam");

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, empty);
    // The reply has status 200, so the error comes from the empty body and not from the status.
    ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (empty).downloadState == ModelDownloadState::error; }));

    EXPECT_TRUE (cachedCopy (empty).errorMessage.isNotEmpty());
    EXPECT_TRUE (ampModel.files.empty());
    // No earlier download has made an index here, so even an empty one would show that the failure
    // wrote to the library.
    EXPECT_FALSE (temporaryIndex().exists());
    EXPECT_TRUE (library().tempSession().downloadsDirectory().findChildFiles (juce::File::findFiles, false).isEmpty());
    // A failed download must also end the slot's loading state, or the selector would go on
    // showing it as busy.
    EXPECT_FALSE (controller->getLoadedModelPackSelection (LoadedAssetSlot::amp).isLoading);
}

TEST_F (ControllerDownloadsTest, aRefusedProxyDownloadRaisesTheAlertAndMarksTheModel)
{
    scriptFile ("/files/huge.nam", R"({"status": 400, "body": "{\"error\": \"download_unsupported\"}"})");
    const auto huge = model (server().origin() + "/files/huge.nam");

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, huge);
    ASSERT_TRUE (pumpUntil ([this] { return ! alerts.isEmpty(); }));

    // The model's name closes the message, "Twin" here, so that a report can say which download
    // was refused.
    EXPECT_EQ (alerts[0], "TONE3000 Download Error: Pelorin could not proxy this TONE3000 download. "
                          "Please report this with the selected model name: Twin");
    // Waited for separately, so the test doesn't depend on whether the alert or the error state
    // comes first.
    EXPECT_TRUE (pumpUntil ([&] { return cachedCopy (huge).downloadState == ModelDownloadState::error; }));
}

TEST (ModelDownloadRequestTest, aDownloadWaitsAMinuteAndGoesOnlyToHttpsAddresses)
{
    Model m;
    m.modelUrl = "https://cdn.example/files/m.nam?sig=1";
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("m.tmp");

    const auto request = makeModelDownloadRequest (m, file);
    EXPECT_EQ (request.method, HttpMethod::GET);
    // The argument true includes the query, so this checks that "?sig=1" is kept in the request.
    EXPECT_EQ (request.url.toString (true), m.modelUrl);
    EXPECT_EQ (request.downloadFile, file);
    EXPECT_EQ (request.timeoutMs, 60000);
    EXPECT_EQ (request.maxRedirects, 3);

    for (const auto* address : { "http://cdn.example/m.nam", "file:///etc/passwd", "ftp://x/m.nam", "" })
    {
        m.modelUrl = address;
        // A refused address gives a request with an empty URL; the scheme decides, and an empty
        // address is treated alike.
        EXPECT_TRUE (makeModelDownloadRequest (m, file).url.toString (true).isEmpty()) << address;
    }
}

TEST (ModelDownloadRequestTest, aDownloadIsBoundedByWhatItsLoaderAccepts)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("m.tmp");
    Model m;
    m.modelUrl = "https://cdn.example/files/m";

    // Letter case, a missing format and an unknown one make no difference: all four get the bound
    // of model texts.
    for (const auto* format : { "nam", "NAM", "", "other" })
    {
        m.format = format;
        EXPECT_EQ (makeModelDownloadRequest (m, file).maxDownloadBytes, (std::int64_t) Karvo::NeuralAmpLoader::maxModelTextBytes) << format;
        EXPECT_EQ (makeModelDownloadRequest (m, file).downloadDeadlineMs, 0) << format;
    }

    // The spaces around "ir" must not matter; without trimming it would fall under the model text
    // bound like "other" above.
    m.format = " ir ";
    EXPECT_EQ (makeModelDownloadRequest (m, file).maxDownloadBytes, ImpulseResponseDecoder::maxFileBytes);
}

TEST_F (ControllerDownloadsTest, aModelTextUpToItsBoundLandsAndOneWithoutEndLeavesNothing)
{
    // Above the bound of a reply held in memory, below the model texts' bound.
    constexpr int large = 20 << 20;
    // 20 << 20 is 20971520 bytes, and the saved file must have exactly that size.
    scriptFile ("/files/large.nam", "{\"largeBytes\": " + juce::String (large) + "}");
    const auto fine = model (server().origin() + "/files/large.nam");
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, fine);
    ASSERT_TRUE (pumpUntil ([this] { return ! ampModel.files.empty(); }));
    EXPECT_EQ (ampModel.files[0].getSize(), large);

    // Without end, or announced longer than the bound: an error, no file anywhere.
    const juce::String replies[] = { R"({"endless": true})", "{\"largeBytes\": " + juce::String ((std::int64_t) Karvo::NeuralAmpLoader::maxModelTextBytes + 1) + "}" };
    // Starts after 42, the id of the model that landed. A fresh id for each reply keeps an earlier
    // error from satisfying the next wait.
    std::int64_t id = 43;
    for (const auto& reply : replies)
    {
        SCOPED_TRACE (reply);
        scriptFile ("/files/endless.nam", reply);
        const auto endless = model (server().origin() + "/files/endless.nam", id++);
        controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, endless);
        // The wait is given a longer limit because an endless reply has to run up to the bound
        // before it is given up.
        ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (endless).downloadState == ModelDownloadState::error; }, 60000));
        ASSERT_TRUE (waitUntilRepliesHandled());
        // The one entry is the large model loaded first; neither failure reaches the slot.
        EXPECT_EQ (ampModel.files.size(), 1u);
        EXPECT_TRUE (library().tempSession().downloadsDirectory().findChildFiles (juce::File::findFiles, true).isEmpty());
    }
}

TEST_F (ControllerDownloadsTest, aModelSentCompressedIsNotSaved)
{
    // The body is well-formed gzip and would unpack to JSON, so the declared encoding is what the
    // test turns on.
    scriptFile ("/files/zipped.nam", "{\"headers\": {\"Content-Encoding\": \"gzip\"}, \"bodyBase64\": \""
                                         + servicetest::gzippedBase64 ("{\"version\": \"0.5.2\"}") + "\"}");
    const auto zipped = model (server().origin() + "/files/zipped.nam");

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, zipped);
    ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (zipped).downloadState == ModelDownloadState::error; }));
    ASSERT_TRUE (waitUntilRepliesHandled());
    EXPECT_TRUE (ampModel.files.empty());
    EXPECT_TRUE (librarytest::readJsonFile (temporaryIndex())["assets"].size() == 0);
    EXPECT_TRUE (library().tempSession().downloadsDirectory().findChildFiles (juce::File::findFiles, true).isEmpty());
}

TEST_F (ControllerDownloadsTest, anAddressThatIsNotHttpsFailsWithoutARequest)
{
    // An http address gives a request with an empty URL, which the controller must turn into the
    // model's error state.
    const auto plain = model ("http://127.0.0.1:1/files/x.nam");
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, plain);
    ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (plain).downloadState == ModelDownloadState::error; }));
    EXPECT_TRUE (ampModel.files.empty());
}

TEST_F (ControllerDownloadsTest, theSelectorShowsAPackModelBeingDownloadedForItsSlot)
{
    scriptFile ("/files/one.nam", R"({"status": 200, "body": "one"})");
    // The delay leaves time to read the selection while the second model is still downloading.
    scriptFile ("/files/two.nam", R"({"status": 200, "body": "two", "delay": 0.5})");
    const auto one = model (server().origin() + "/files/one.nam", 1);
    auto two = model (server().origin() + "/files/two.nam", 2);
    two.name = "Twin Two";

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, one);
    ASSERT_TRUE (pumpUntil ([this] { return ampModel.files.size() == 1; }));

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, two);
    // Read before any message is pumped: the selector already points at model 2 although the slot
    // still holds model 1.
    auto selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    ASSERT_TRUE (selection.hasPack);
    EXPECT_TRUE (selection.isTone3000Pack);
    EXPECT_TRUE (selection.isLoading);
    // The casts check both ends at once: an index of -1 becomes a very large unsigned number and
    // fails the comparison.
    ASSERT_TRUE ((unsigned) selection.selectedIndex < (unsigned) selection.models.size());
    EXPECT_EQ (selection.models[selection.selectedIndex].id, 2);
    EXPECT_EQ (selection.models[selection.selectedIndex].downloadState, ModelDownloadState::downloading);

    ASSERT_TRUE (pumpUntil ([this] { return ampModel.files.size() == 2; }));
    // The selection is a snapshot, so it is fetched again to see the finished load.
    selection = controller->getLoadedModelPackSelection (LoadedAssetSlot::amp);
    EXPECT_FALSE (selection.isLoading);
    EXPECT_EQ (selection.models[selection.selectedIndex].id, 2);
    EXPECT_EQ (selection.models[selection.selectedIndex].downloadState, ModelDownloadState::downloaded);
    EXPECT_TRUE (selection.models[selection.selectedIndex].selected);
}

TEST_F (ControllerDownloadsTest, aNewerPackPickWinsTheSlot)
{
    // The delay makes the older pick finish last, when it could displace the newer one.
    scriptFile ("/files/slow.nam", R"({"status": 200, "body": "slow", "delay": 0.5})");
    scriptFile ("/files/fast.nam", R"({"status": 200, "body": "fast"})");
    const auto slow = model (server().origin() + "/files/slow.nam", 1);
    const auto fast = model (server().origin() + "/files/fast.nam", 2);

    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, slow);
    controller->downloadModelForLoadedPackSlot (LoadedAssetSlot::amp, 7, fast);

    // Waits for both downloads, not just for the slot, so that the slow one has had its chance to
    // load. It still ends as downloaded: losing the slot does not cancel the transfer.
    ASSERT_TRUE (pumpUntil ([&] { return cachedCopy (slow).downloadState == ModelDownloadState::downloaded
                                      && cachedCopy (fast).downloadState == ModelDownloadState::downloaded; }));
    ASSERT_EQ (ampModel.files.size(), 1u);
    EXPECT_EQ (ampModel.files[0].getFileName(), "model-2-Twin.nam");
}

} // namespace
} // namespace librarytest
