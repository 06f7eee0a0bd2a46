#pragma once

// A fixture on JUCE's message thread: a fresh program data tree, the session kept in
// memory, a Controller on fake slot loaders against the stand-in service, and a browser
// panel in a window of the virtual display.

#include "MessagePump.h"
#include "support/FakeSlots.h"
#include "support/LibraryTestSupport.h"
#include "support/MemorySecretStore.h"
#include "support/RepliesHandled.h"
#include "support/StandInServer.h"
#include "display/HostDisplay.h"
#include "OwnedTimerClock.h"

#include "library/slots/LibraryAlerts.h"
#include "service/BrowserSessionState.h"
#include "service/Controller.h"
#include "service/SessionKeychain.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/SettingsStore.h"
#include "ui/Theme.h"
#include "ui/browser/ToneBrowserComponent.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace uitest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::ToneBrowser;
using namespace Karvo::Pelorin::Tone3000;

// Counts what the controller publishes.
struct StateLog : Controller::Listener
{
    void controllerChanged (const BrowserViewState& s) override
    {
        states.push_back (s);
    }
    std::vector<BrowserViewState> states;
};

// The editor's background and look-and-feel behind the panel, as the rig editor gives them.
struct Backdrop : juce::Component
{
    Backdrop() { setLookAndFeel (&getSharedAmpLookAndFeel()); }
    ~Backdrop() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { Theme::paintGradientBackground (g, getWidth(), getHeight()); }
};

using testclock::OwnedTimerClock;

class BrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool displayReady = [] { hosttest::prepareHostDisplay(); return true; }();
        juce::ignoreUnused (displayReady);
        librarytest::clearProgramData();
        SettingsStore::setApplicationDataDirectoryForTesting (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings"));
        SettingsStore::getSettingsFile().deleteFile();
        LibraryAlerts::setPresenterForTesting ([] (const juce::String&, const juce::String&) {});
        SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (secrets));
        server().reset();
        makeController();
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        controller.reset();
        SessionKeychain::setStoreForTesting (nullptr);
        LibraryAlerts::setPresenterForTesting ({});
    }

    void makeController()
    {
        Controller::SlotAccess access;
        access.pedalModel = &pedalModel;
        access.pedalImpulse = &pedalImpulse;
        access.ampModel = &ampModel;
        access.cabModel = &cabModel;
        access.cabImpulse = &cabImpulse;
        controller = std::make_unique<Controller> (access, &sessionState);
        controller->setClockForTesting (clock);
        controller->setWebBrowserOpenerForTesting ([] (const juce::URL&) { return true; });
    }

    // The panel, sized, inside a top-level component (shown on the display when asked).
    void makePanel (int width = 1100, int height = 800, bool show = false)
    {
        window = std::make_unique<Backdrop>();
        window->setSize (width, height);
        panel = std::make_unique<ToneBrowserComponent> (*controller);
        window->addAndMakeVisible (*panel);
        panel->setBounds (0, 0, width, height);
        if (show)
            window->addToDesktop (0);
        window->setVisible (show);
    }

    // Signs in with a stored session and the service's user reply.
    void signIn()
    {
        server().acceptTokens ({ "access-1" }, { "refresh-1" });
        const OAuthSession session { "access-1", "refresh-1", juce::Time::currentTimeMillis() + 3600000 };
        // Also in the store, so the panel's visible refresh finds it.
        SessionKeychain::save (session);
        controller->setSessionForTesting (session);
        controller->fetchUser();
        ASSERT_TRUE (pumpUntil ([this] { return signedInAndAnswered(); }));
    }

    // Waits for the sign-in the panel starts when it first shows on screen.
    void waitForVisibleSignIn()
    {
        ASSERT_TRUE (pumpUntil ([this] { return panel->isSessionRefreshRequested() && signedInAndAnswered()
                                                && panel->getState().authState == AuthState::signedIn; }))
            << authStateLabel (panel->getState().authState) << " " << panel->getState().statusMessage;
    }

    // Every sign-in ends with a search of its own. Until its reply is in, that request can
    // still reach the stand-in after a test has scripted its replies and take the first one.
    // The controller's state, not the panel's: the panel's copy arrives later and still says
    // "signed in" from before a refresh.
    bool signedInAndAnswered() const
    {
        const auto s = controller->getViewState();
        return s.authState == AuthState::signedIn && ! s.loading;
    }

    // A search reply of `count` tones with ids first.., as the service's JSON.
    static juce::String tonesPage (int first, int count, int page, int totalPages, const juce::String& gear = "amp")
    {
        juce::StringArray tones;
        for (int i = 0; i < count; ++i)
            tones.add ("{\"id\": " + juce::String (first + i) + ", \"title\": \"Tone " + juce::String (first + i) + "\", \"gear\": \"" + gear
                       + "\", \"format\": \"nam\", \"user\": {\"username\": \"maker\"}, \"downloads_count\": 12}");
        const auto body = "{\"page\": " + juce::String (page) + ", \"total_pages\": " + juce::String (totalPages) + ", \"data\": ["
                          + tones.joinIntoString (",") + "]}";
        return "{\"body\": " + juce::JSON::toString (body) + "}";
    }

    void scriptSearch (const juce::String& replies) { server().script ("/api/v1/tones/search", "[" + replies + "]"); }

    juce::Array<juce::var> searches() { return server().requests ("/api/v1/tones/search"); }

    static juce::String queryOf (const juce::var& request, const juce::String& name)
    {
        return request["query"][juce::Identifier (name)].toString();
    }

    // Dispatches messages until `condition` holds; false after a generous hang guard.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return messagepump::pumpUntil (condition, timeoutMs);
    }

    void pumpFor (int milliseconds) { messagepump::pumpFor (milliseconds); }

    // Dispatches until every reply has been handled and the controller's coalesced
    // publication (50 ms) and the panel's polling timer (16 ms) have had their turn, a timer
    // longer than both having fired, and what that turn sent has been answered too: the wait
    // before checking that nothing followed.
    bool waitUntilSettled()
    {
        return servicetest::waitUntilRepliesHandled (*controller) && messagepump::pumpUntilSettled()
            && servicetest::waitUntilRepliesHandled (*controller);
    }

    static servicetest::StandInServer& server() { return servicetest::StandInServer::get(); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::shared_ptr<servicetest::MemorySecretItems> secrets = std::make_shared<servicetest::MemorySecretItems>();
    librarytest::SlotLog log;
    librarytest::FakeModelSlot pedalModel { log, "pedal" };
    librarytest::FakeImpulseSlot pedalImpulse { log, "pedalIr" };
    librarytest::FakeModelSlot ampModel { log, "amp" };
    librarytest::FakeModelSlot cabModel { log, "cab" };
    librarytest::FakeImpulseSlot cabImpulse { log, "cabIr" };
    BrowserSessionState sessionState;
    std::shared_ptr<OwnedTimerClock> clock = std::make_shared<OwnedTimerClock>();
    std::unique_ptr<Controller> controller;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<ToneBrowserComponent> panel;
};

} // namespace uitest
