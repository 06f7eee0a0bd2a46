// Address rules, reply texts, token replies, the record helpers and the browser sort setting.

#include "service/ModelLists.h"
#include "service/RecordWords.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/ServiceTrace.h"
#include "service/SessionKeychain.h"
#include "service/ToneFilters.h"
#include "service/TokenRequests.h"
#include "ui/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;
namespace SettingsStore = Karvo::Pelorin::SettingsStore;

Model model (std::int64_t id, const char* name, const char* architecture, const char* format = "nam", const char* size = "")
{
    Model m;
    m.id = id;
    m.name = name;
    m.architectureVersion = architecture;
    m.format = format;
    m.size = size;
    return m;
}

TEST (ServiceEndpoints, urlRules)
{
    struct Case
    {
        const char* url;
        const char* base;
        bool under;
    };

    const Case cases[] = {
        { "https://h/api/v1", "https://h/api/v1", true },      { "https://h/api/v1/", "https://h/api/v1", true },
        { "https://h/api/v1", "https://h/api/v1/", true },     { "https://h/api/v1/tones/3", "https://h/api/v1", true },
        { "HTTPS://H/API/V1/user", "https://h/api/v1", true }, { "https://h/api/v10", "https://h/api/v1", false },
        { "https://h/api/v1", "", false },                     { "https://h/api/v1", " / ", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isUrlUnderBase (juce::URL (c.url), c.base), c.under) << c.url << " under " << c.base;

    restoreBuiltInServiceSettingsForTesting();
    EXPECT_EQ (tone3000ApiUrl ("user").toString (true), tone3000ApiUrl ("/user").toString (true));
    EXPECT_EQ (tone3000ClientId().length(), 40);
    EXPECT_EQ (brokerErrorHeaderName(), "X-Pelorin-Error");

    for (const auto* prefix : { "api/v1/tone3000/", "///", "  ", "/api/v1/tone3000" })
    {
        setClientIdentityForTesting ("id", prefix);
        EXPECT_EQ (routePrefix(), "/api/v1/tone3000") << prefix;
    }

    setServiceAddressesForTesting ("https://s/api/v1", "https://b.example//", "");
    EXPECT_EQ (redirectUri(), "https://b.example/api/v1/tone3000/oauth/callback");
    setServiceAddressesForTesting ("https://s/api/v1", "", "");
    EXPECT_EQ (redirectUri(), "");
    EXPECT_TRUE (isServiceApiHost (juce::URL ("https://S/other")));
    EXPECT_FALSE (isServiceApiHost (juce::URL ("https://s:444/api/v1")));
    restoreBuiltInServiceSettingsForTesting();
}

TEST (SessionKeychain, itemNamesKeepLettersAndDigits)
{
    restoreBuiltInServiceSettingsForTesting();
    EXPECT_EQ (SessionKeychain::serviceName(), "Korvel.comkorvelpelorin.Tone3000");
    EXPECT_TRUE (SessionKeychain::accountName().startsWith ("apiv1tone3000.Pelorinplugindesktop"));
    EXPECT_TRUE (SessionKeychain::accountName().endsWith (".refresh-token"));
    EXPECT_EQ (SessionKeychain::sanitizeComponent ("-.-", "Company"), "Company");
    setClientIdentityForTesting ("", "/api/v1/tone3000");
    EXPECT_EQ (SessionKeychain::accountName(), "apiv1tone3000.Client.refresh-token");
    restoreBuiltInServiceSettingsForTesting();
}

TEST (ResponseMessages, brokerCodesAndUserSentences)
{
    HttpResponse reply;
    reply.body = R"({"error": "download_too_large"})";
    EXPECT_EQ (errorCodeOfResponse (reply), "download_too_large");
    reply.body = R"({"error": "something_else"})";
    EXPECT_EQ (errorCodeOfResponse (reply), "");
    reply.headers.set ("x-pelorin-error", " anything ");
    EXPECT_EQ (errorCodeOfResponse (reply), "anything"); // the header wins, whatever it says
    reply = {};
    reply.body = juce::String::repeatedString ("[", 100000);
    EXPECT_EQ (errorCodeOfResponse (reply), "");

    // Only a small body is read for the code: a large one is some other reply's.
    const auto padded = [] (int bytes)
    {
        const juce::String start = R"({"error": "download_too_large", "pad": ")";
        return start + juce::String::repeatedString ("x", bytes - start.length() - 2) + "\"}";
    };
    reply.body = padded (maxErrorCodeBodyBytes);
    EXPECT_EQ (errorCodeOfResponse (reply), "download_too_large");
    reply.body = padded (maxErrorCodeBodyBytes + 1);
    EXPECT_EQ (errorCodeOfResponse (reply), "");
    reply.headers.set ("X-Pelorin-Error", "download_unsupported");
    EXPECT_EQ (errorCodeOfResponse (reply), "download_unsupported");

    const std::pair<HttpStatusClass, const char*> sentences[] = {
        { HttpStatusClass::success, "" },
        { HttpStatusClass::badRequest, "Something went wrong while contacting TONE3000." },
        { HttpStatusClass::forbidden, "Please log in to TONE3000 again." },
        { HttpStatusClass::notFound, "That TONE3000 item is no longer available." },
        { HttpStatusClass::timeout, "TONE3000 took too long to respond. Please try again." },
        { HttpStatusClass::serverError, "TONE3000 is not available right now. Try again later." },
        { HttpStatusClass::networkError, "TONE3000 is unavailable. Check your internet connection." },
        { HttpStatusClass::unknown, "Something went wrong while contacting TONE3000." },
        { static_cast<HttpStatusClass> (12), "" },
    };

    for (const auto& [statusClass, text] : sentences)
    {
        HttpResponse r;
        r.statusClass = statusClass;
        r.body = "server text the user must never see";
        EXPECT_EQ (userMessageForResponse (r), text);
    }

    HttpResponse local;
    local.errorMessage = "Could not create download file.";
    EXPECT_EQ (userMessageForResponse (local), "Could not create download file.");
    local.body = "a\nb";
    EXPECT_EQ (describeResponseForLog (local, true), "status=0 class=unknown errorMessage=\"Could not create download file.\" body=\"a\\nb\"");
    EXPECT_EQ (describeResponseForLog (local, false), "status=0 class=unknown errorMessage=\"Could not create download file.\" bodyBytes=3");
}

TEST (TraceLines, keepQueriesAndSecretsOut)
{
    EXPECT_EQ (redactUrlForLog (" https://h/poll?state=abc&x=1 "), "https://h/poll?<redacted>");
    EXPECT_EQ (redactUrlForLog ("https://h/user"), "https://h/user");
    EXPECT_EQ (shortenForLog ("0123456789abcdef"), "0123...abcdef");
    EXPECT_EQ (shortenForLog (""), "<empty>");
    EXPECT_EQ (escapeForLog (juce::String::repeatedString ("x", 900)).length(), 803);
    HttpRequest request;
    request.method = static_cast<HttpMethod> (9);
    request.url = juce::URL ("https://h/a?token=secret");
    EXPECT_EQ (describeRequestForLog (request), "UNKNOWN https://h/a"); // parameters are held apart
}

TEST (TokenReplies, parseEveryForm)
{
    struct Case
    {
        const char* body;
        const char* access;
        std::int64_t lifetimeMs;
    };

    const Case cases[] = {
        { R"({"data": {"access_token": "A", "expires_in": 3600}})", "A", 3600000 },
        { R"({"access_token": "A", "expires_in": "60"})", "A", 60000 },
        { R"({"data": [1], "access_token": "A", "expires_in": -5})", "A", 0 },
        { R"({"data": {"access_token": "A", "expires_in": 1e300}})", "A", std::int64_t (2147483647) * 1000 },
        { "not json", "", 0 },
        // A token holding a control character is none; other characters are kept.
        { R"({"access_token": "A\r\nX-Injected: yes"})", "", 0 },
        { R"({"access_token": "A\n"})", "", 0 },
        { R"({"access_token": "A\t"})", "", 0 },
        { R"({"access_token": "A\u007f"})", "", 0 },
        { R"({"access_token": "A\u0085"})", "", 0 },
        { R"({"access_token": "A.b-c_d~e+f/g= \u00e9"})", "A.b-c_d~e+f/g= \xc3\xa9", 0 },
    };

    for (const auto& c : cases)
    {
        const auto session = parseTokenResponse (c.body, 1000);
        EXPECT_EQ (session.accessToken, juce::String::fromUTF8 (c.access)) << c.body;
        EXPECT_EQ (session.expiresAtMilliseconds - 1000, c.lifetimeMs) << c.body;
    }

    EXPECT_EQ (parseTokenResponse (R"({"access_token": "A", "refresh_token": "R\r"})", 0).refreshToken, "");

    const auto form = makeFormUrlEncodedRequest (juce::URL ("https://h/t").withParameter ("grant_type", "refresh_token"));
    EXPECT_EQ (form.method, HttpMethod::POST);
    EXPECT_EQ (form.headers.size(), 1);
    EXPECT_EQ (form.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_TRUE (form.body.isEmpty());
}

TEST (RecordWords, normaliseLooseWords)
{
    EXPECT_EQ (normalizeFormat (AssetCategory::amp, " "), "nam");
    EXPECT_EQ (normalizeFormat (AssetCategory::cab, " "), "");
    EXPECT_EQ (normalizeFormat (AssetCategory::pedal, " IR "), "ir");
    EXPECT_EQ (sizeLabelFromText (" FULL "), "standard");
    EXPECT_EQ (sizeLabelFromText ("Standard"), "standard");
    EXPECT_EQ (sizeLabelFromText ("Huge"), "huge");

    const std::pair<const char*, const char*> architectures[] = {
        { "-2", "-2" }, { "A", "" }, { "amp", "mp" }, { "A2", "2" }, { " a1-lite ", "1" }, { "A2 / x", "2" }, { "custom", "custom" },
    };
    for (const auto& [text, expected] : architectures)
        EXPECT_EQ (normalizeArchitecture (text), expected) << text;

    EXPECT_EQ (assetCategoryFromText (" Full-Rig ", " NAM "), AssetCategory::ampCabCombo);
    EXPECT_FALSE (assetCategoryFromText ("amp", "ir").has_value());
    EXPECT_FALSE (assetCategoryFromText ("outboard", "nam").has_value());
    EXPECT_EQ (assetCategoryFromGear ("outboard", "nam", true), AssetCategory::outboard);
    EXPECT_EQ (assetCategoryFromGear ("synth", "nam", true), AssetCategory::other);
    EXPECT_FALSE (assetCategoryFromGear ("amp", "wav", true).has_value());
    EXPECT_EQ (gearListForCategory (AssetCategory::ampCabCombo).gears, "amp-cab");
    EXPECT_EQ (gearListForCategory (AssetCategory::other).gears, "");
    EXPECT_EQ (defaultGearList().gears, "amp-cab_amp_cab_pedal");
}

TEST (ModelLists, identityMergingAndOrder)
{
    EXPECT_FALSE (isSameModel (model (7, "a", "2"), model (7, "a", "1")));
    EXPECT_FALSE (isSameModel (model (7, "a", "2"), model (0, "a", "2")));
    EXPECT_EQ (modelIdentityKey (model (0, "n", " A2 ", " NAM ")), "amp|url:|name:n|format:nam|arch:a2");

    // The full variant wins whichever comes first, and learns that a lite one exists.
    for (const bool liteFirst : { true, false })
    {
        juce::Array<Model> list;
        ModelMergeIndex index (list);
        const auto lite = model (7, "x", "2", "nam", "lite");
        const auto full = model (7, "x", "2", "nam", "standard");
        chooseModelVariant (index, liteFirst ? lite : full);
        chooseModelVariant (index, liteFirst ? full : lite);
        ASSERT_EQ (list.size(), 1);
        EXPECT_EQ (list[0].size, "standard");
        EXPECT_TRUE (list[0].supportsLite);
    }

    const Model mixed[] = { model (1, "Clean", "1"), model (2, "Clean", "2"), model (3, "Drive", "1"), model (4, "Room", "", "ir") };
    EXPECT_EQ (mergeModelLists (mixed, 4, AssetCategory::amp).size(), 2);   // A1 twin and IR dropped
    EXPECT_EQ (mergeModelLists (mixed, 4, AssetCategory::pedal).size(), 3); // IR kept
    EXPECT_EQ (mergeModelLists (mixed, 4, static_cast<AssetCategory> (9)).size(), 0);

    juce::Array<Model> sorted { model (3, "take 10", "1"), model (2, "Take 2", "2"), model (1, "take 2", "1"), model (0, "take 2", "1") };
    sortByNaturalName (sorted);
    EXPECT_EQ (sorted[0].id, 0);
    EXPECT_EQ (sorted[1].id, 1);
    EXPECT_EQ (sorted[2].id, 2);
    EXPECT_EQ (sorted[3].id, 3);

    juce::Array<Model> destination { model (1, "a", "2") };
    auto withFile = model (9, "b", "2");
    withFile.localFilePath = juce::File ("/x/Model.nam");
    auto sameFile = model (10, "c", "2");
    sameFile.localFilePath = juce::File ("/X/model.NAM");
    const Model source[] = { model (1, "a", "2"), withFile, sameFile };
    EXPECT_TRUE (dedupeModels (destination, source, 3));
    EXPECT_EQ (destination.size(), 2);
    EXPECT_EQ (findModelIndex (destination, model (99, "", ""), juce::File ("/x/model.nam")), 1);
    EXPECT_FALSE (dedupeModels (destination, source, 3));
}

TEST (ModelLists, selectedOnlyForTheFileLoadedInItsSlot)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selected-test");
    folder.createDirectory();
    const auto ampFile = folder.getChildFile ("amp.nam");
    const auto irFile = folder.getChildFile ("room.wav");
    ampFile.replaceWithText ("x");
    irFile.replaceWithText ("x");

    Model models[] = { model (1, "amp", "2"), model (2, "ir", "", "ir"), model (3, "cab", "", "ir") };
    models[0].localFilePath = ampFile;
    models[1].localFilePath = irFile;
    models[1].category = AssetCategory::space;
    models[2].localFilePath = irFile;
    models[2].category = AssetCategory::cab;

    refreshLocalFileFlags (models, 3, {}, ampFile, irFile);
    EXPECT_TRUE (models[0].selected);
    EXPECT_TRUE (models[1].selected);
    EXPECT_TRUE (models[2].selected);

    refreshLocalFileFlags (models, 3, {}, ampFile, {});
    EXPECT_TRUE (models[0].selected);
    EXPECT_FALSE (models[1].selected);
    EXPECT_FALSE (models[2].selected);
    folder.deleteRecursively();
}

TEST (ToneFilters, sourcesCategoriesAndSearch)
{
    Tone mine;
    mine.id = 1;
    mine.userName = "kim";
    Tone theirs;
    theirs.id = 2;
    theirs.userName = "lee";
    theirs.created = true;
    const Tone both[] = { mine, theirs };

    EXPECT_EQ (filterTonesForSource (both, 2, BrowserSource::created, "kim").size(), 1);
    EXPECT_TRUE (filterTonesForSource (both, 2, BrowserSource::favorites, "kim")[1].favorited);
    EXPECT_EQ (filterTonesForSource (both, 2, BrowserSource::created, "").size(), 1); // only the marked one

    Tone amp;
    amp.category = AssetCategory::amp;
    amp.title = "Plexi";
    Tone combo;
    combo.category = AssetCategory::ampCabCombo;
    Tone other;
    other.category = AssetCategory::other;
    const std::map<int, juce::Array<Tone>> lists { { 2, { amp, combo } }, { 7, { other } } };
    EXPECT_EQ (tonesForBrowserCategory (lists, BrowserCategory::amp).size(), 1);
    EXPECT_EQ (tonesForBrowserCategory (lists, BrowserCategory::all).size(), 3);
    EXPECT_EQ (tonesForBrowserCategory (lists, static_cast<BrowserCategory> (9)).size(), 0);

    EXPECT_TRUE (toneMatchesSearchText (amp, "  "));
    EXPECT_TRUE (toneMatchesSearchText (amp, " AMPS "));
    EXPECT_TRUE (toneMatchesSearchText (amp, "plex"));
    EXPECT_FALSE (toneMatchesSearchText (amp, "fuzz"));

    Model saved;
    saved.downloadState = ModelDownloadState::downloaded;
    saved.collection = ModelCollection::favorites;
    EXPECT_TRUE (isToneVisibleForSource (amp, &saved, 1, BrowserSource::favorites, AuthState::signedOut));
    saved.collection = ModelCollection::temporary;
    EXPECT_FALSE (isToneVisibleForSource (amp, &saved, 1, BrowserSource::favorites, AuthState::signedOut));
    EXPECT_TRUE (isToneVisibleForSource (amp, &saved, 1, BrowserSource::favorites, AuthState::signedIn));
    EXPECT_TRUE (isToneVisibleForSource (amp, nullptr, 0, BrowserSource::browse, AuthState::signedOut));
}

TEST (SettingsStore, browserSortReadsItsWords)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sort-settings");
    SettingsStore::setApplicationDataDirectoryForTesting (folder);
    EXPECT_EQ (SettingsStore::readBrowserSort(), SortOrder::trending); // no file

    const std::pair<juce::var, SortOrder> cases[] = {
        { "newest", SortOrder::newest },   { "oldest", SortOrder::oldest },
        { "trending", SortOrder::trending }, { "downloads-all-time", SortOrder::downloadsAllTime },
        { "best-match", SortOrder::bestMatch }, { "Newest", SortOrder::bestMatch }, { 3, SortOrder::bestMatch },
    };

    for (const auto& [word, order] : cases)
    {
        SettingsStore::writeValue ("browser", "sort", word);
        EXPECT_EQ (SettingsStore::readBrowserSort(), order) << word.toString();
    }

    SettingsStore::writeValue ("browser", "sort", juce::var());
    SettingsStore::setApplicationDataDirectoryForTesting ({});
    folder.deleteRecursively();
}

} // namespace
