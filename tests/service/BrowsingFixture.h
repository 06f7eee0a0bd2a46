/*
 * Lets tests script the service's replies, sign in without a login and inspect what the controller
 * publishes or writes to its library. The JSON builders nest: tone or model objects go into a list
 * reply, and that reply goes to script for one path. The fixture swaps the keychain's store for
 * one in memory around the base fixture's set-up and tear-down. Text passed to the builders for
 * tones and models is inserted unescaped, so it must already be valid inside a JSON string.
 */
#pragma once

// A controller on fake slot loaders and a private program data tree, signed in against
// the stand-in service (or not), with small builders of the service's JSON.

#include "support/ControllerFixture.h"
#include "support/MemorySecretStore.h"
#include "support/StandInServer.h"

#include "library/LibraryStore.h"
#include "service/SessionKeychain.h"

namespace servicetest
{

using namespace Karvo::Pelorin::Tone3000;

// `extra` is raw JSON members without a leading comma, which is added only when it is not empty.
// With id 7 and the defaults the tone is titled "Tone 7", with gear "amp" and format "nam".
inline juce::String toneJson (std::int64_t id, const juce::String& gear = "amp", const juce::String& format = "nam",
                              const juce::String& extra = {})
{
    return "{\"id\": " + juce::String (id) + ", \"title\": \"Tone " + juce::String (id) + "\", \"gear\": \"" + gear
         + "\", \"format\": \"" + format + "\"" + (extra.isNotEmpty() ? ", " + extra : juce::String()) + "}";
}

// A model of a "/models" reply.
inline juce::String modelJson (std::int64_t id, const juce::String& name, const juce::String& architecture, const juce::String& size = "standard",
                               const juce::String& format = "nam", const juce::String& gear = "amp")
{
    return "{\"id\": " + juce::String (id) + ", \"name\": \"" + name + "\", \"architecture\": \"" + architecture + "\", \"size\": \"" + size
         + "\", \"format\": \"" + format + "\", \"gear\": \"" + gear + "\", \"model_url\": \"https://files.example/" + juce::String (id) + "\"}";
}

// A "/models" reply holding these models.
inline juce::String modelsReply (const juce::StringArray& models, double delay = 0.0)
{
    // The body travels as a JSON string, not as a nested object: JSON::toString quotes and escapes
    // the text, so the reply stays one valid object.
    return "{\"delay\": " + juce::String (delay) + ", \"body\": " + juce::JSON::toString ("{\"data\": [" + models.joinIntoString (", ") + "]}") + "}";
}

// A list reply: {"page", "total_pages", "data"} as the stand-in's scripted body.
inline juce::String pageReply (const juce::StringArray& tones, int page, int totalPages, int status = 200, double delay = 0.0)
{
    // Page numbers are taken as given and not checked against the tones, so a test can describe an
    // inconsistent list.
    auto body = juce::JSON::toString (juce::String ("{\"page\": " + juce::String (page) + ", \"total_pages\": " + juce::String (totalPages)
                                                    + ", \"data\": [" + tones.joinIntoString (", ") + "]}"));
    return "{\"status\": " + juce::String (status) + ", \"delay\": " + juce::String (delay) + ", \"body\": " + body + "}";
}

// The body is quoted as a string here too, so it may be text that is not JSON.
inline juce::String statusReply (int status, double delay = 0.0, const juce::String& body = "{}")
{
    return "{\"status\": " + juce::String (status) + ", \"delay\": " + juce::String (delay) + ", \"body\": " + juce::JSON::toString (body) + "}";
}

class BrowsingFixture : public librarytest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // The server is obtained from a static accessor and does not belong to the fixture, so it
        // is reset before anything in this test can talk to it.
        server().reset();
        // Installed before the base set-up so that code run there already meets the memory store.
        // The keychain owns the store, while `secrets` stays shared with the test.
        SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (secrets));
        ControllerFixture::SetUp();
    }

    void TearDown() override
    {
        ControllerFixture::TearDown();
        // Removed only after the base tear-down, which may therefore still use the memory store.
        SessionKeychain::setStoreForTesting (nullptr);
    }

    servicetest::StandInServer& server() { return servicetest::StandInServer::get(); }

    void signIn()
    {
        // The server has to accept the same token pair the session carries. The expiry lies
        // 3,600,000 ms, one hour, ahead.
        server().acceptTokens ({ "token" }, { "refresh" });
        controller->setSessionForTesting ({ "token", "refresh", juce::Time::currentTimeMillis() + 3600000 });
        controller->setAuthState (AuthState::signedIn, "Signed in to TONE3000.", false);
    }

    BrowserViewState state() const { return controller->getViewState(); }

    // The brackets are added here, so pass one reply object or several separated by commas.
    void script (const juce::String& path, const juce::String& replies) { server().script (path, "[" + replies + "]"); }

    bool waitForStatus (const juce::String& message)
    {
        return pumpUntil ([&] { return state().statusMessage == message; });
    }

    int requestsTo (const juce::String& path) { return server().requests (path).size(); }

    LibraryStore& library() { return *controller->getLibraryStore(); }

    // A model file of `collection` with its index entry (model `modelId` of `toneId`).
    juce::File addLibraryModel (ModelCollection collection, std::int64_t toneId, std::int64_t modelId, const juce::String& name,
                                const juce::String& toneTitle = {})
    {
        // The relative path serves both the file and the index entry, so the two agree. Repeating
        // an id and name in one collection reuses the file but adds a second entry.
        const auto path = "Amps/model-" + juce::String (modelId) + "-" + name + ".nam";
        const auto file = librarytest::writeFile (library().collectionDirectory (collection).getChildFile (path), "nam");
        LibraryAsset asset;
        asset.toneId = toneId;
        asset.modelId = modelId;
        asset.displayName = name;
        asset.toneTitle = toneTitle;
        asset.category = AssetCategory::amp;
        asset.collection = collection;
        asset.path = path;
        asset.format = "nam";
        asset.gear = "amp";
        asset.architecture = "2";
        asset.sourceType = "tone3000";
        // The entry joins the list in memory before the index is written.
        library().assets.push_back (asset);
        library().writeIndex (collection);
        return file;
    }

    // The entries of the collection's index file as written.
    juce::Array<juce::var> indexEntries (ModelCollection collection)
    {
        // Reads the file on disk rather than the list in memory; without an "assets" array the
        // result is empty.
        const auto root = librarytest::readJsonFile (library().collectionDirectory (collection).getChildFile (".tone3000-library.json"));
        if (const auto* entries = root["assets"].getArray())
            return *entries;
        return {};
    }

    // Created with the fixture object, hence before SetUp and anew for each test.
    std::shared_ptr<servicetest::MemorySecretItems> secrets = std::make_shared<servicetest::MemorySecretItems>();
};

// Records every published state.
struct StateLog : Controller::Listener
{
    // Copies each state in order of arrival, so later changes in the controller do not alter the
    // log.
    void controllerChanged (const BrowserViewState& state) override { states.push_back (state); }
    std::vector<BrowserViewState> states;
};

} // namespace servicetest
