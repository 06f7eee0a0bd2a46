#pragma once

// A controller on fake slot loaders and a private program data tree, signed in against
// the stand-in service (or not), with small builders of the service's JSON.

#include "support/ControllerFixture.h"
#include "support/MemorySecretStore.h"
#include "support/StandInServer.h"

#include "service/SessionKeychain.h"

namespace browsing_test
{

using namespace Karvo::Pelorin::Tone3000;

inline juce::String toneJson (std::int64_t id, const juce::String& gear = "amp", const juce::String& format = "nam",
                              const juce::String& extra = {})
{
    return "{\"id\": " + juce::String (id) + ", \"title\": \"Tone " + juce::String (id) + "\", \"gear\": \"" + gear
         + "\", \"format\": \"" + format + "\"" + (extra.isNotEmpty() ? ", " + extra : juce::String()) + "}";
}

// A list reply: {"page", "total_pages", "data"} as the stand-in's scripted body.
inline juce::String pageReply (const juce::StringArray& tones, int page, int totalPages, int status = 200, double delay = 0.0)
{
    auto body = juce::JSON::toString (juce::String ("{\"page\": " + juce::String (page) + ", \"total_pages\": " + juce::String (totalPages)
                                                    + ", \"data\": [" + tones.joinIntoString (", ") + "]}"));
    return "{\"status\": " + juce::String (status) + ", \"delay\": " + juce::String (delay) + ", \"body\": " + body + "}";
}

inline juce::String statusReply (int status, double delay = 0.0, const juce::String& body = "{}")
{
    return "{\"status\": " + juce::String (status) + ", \"delay\": " + juce::String (delay) + ", \"body\": " + juce::JSON::toString (body) + "}";
}

class BrowsingFixture : public Karvo::Pelorin::Tone3000::LibraryTest::ControllerFixture
{
protected:
    void SetUp() override
    {
        server().reset();
        SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (secrets));
        ControllerFixture::SetUp();
    }

    void TearDown() override
    {
        ControllerFixture::TearDown();
        // Delayed publications still pending fire now, find the controller gone and free
        // their timers, which the message loop's end would otherwise leave behind.
        pumpFor (150);
        SessionKeychain::setStoreForTesting (nullptr);
    }

    servicetest::StandInServer& server() { return servicetest::StandInServer::get(); }

    void signIn()
    {
        server().acceptTokens ({ "token" }, { "refresh" });
        controller->setSessionForTesting ({ "token", "refresh", juce::Time::currentTimeMillis() + 3600000 });
        controller->setAuthState (AuthState::signedIn, "Signed in to TONE3000.", false);
    }

    BrowserViewState state() const { return controller->getViewState(); }

    void script (const juce::String& path, const juce::String& replies) { server().script (path, "[" + replies + "]"); }

    bool waitForStatus (const juce::String& message)
    {
        return pumpUntil ([&] { return state().statusMessage == message; });
    }

    int requestsTo (const juce::String& path) { return server().requests (path).size(); }

    std::shared_ptr<servicetest::MemorySecretItems> secrets = std::make_shared<servicetest::MemorySecretItems>();
};

// Records every published state.
struct StateLog : Controller::Listener
{
    void controllerChanged (const BrowserViewState& state) override { states.push_back (state); }
    std::vector<BrowserViewState> states;
};

} // namespace browsing_test
