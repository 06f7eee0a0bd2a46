#pragma once

// A fixture whose thread is JUCE's message thread (the service tests' base, with the
// stand-in server reset), with a Controller built on fake slot loaders and a session
// state, a fresh program data tree, and captured alerts.

#include "support/FakeSlots.h"
#include "support/LibraryTestSupport.h"
#include "support/RepliesHandled.h"
#include "support/ServiceTestBase.h"

#include "library/slots/LibraryAlerts.h"
#include "service/BrowserSessionState.h"
#include "service/Controller.h"

#include <memory>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

class ControllerFixture : public servicetest::ServiceTestBase
{
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        clearProgramData();
        LibraryAlerts::setPresenterForTesting ([this] (const juce::String& title, const juce::String& message)
        {
            alerts.add (title + ": " + message);
        });
        makeController();
    }

    void TearDown() override
    {
        controller.reset();
        // Delayed publications still pending (a download's progress, notifyListenersSoon)
        // fire now, find the controller gone and free their timers, which the message
        // loop's end would otherwise leave behind.
        EXPECT_TRUE (messagepump::pumpUntilTimerFired (150));
        LibraryAlerts::setPresenterForTesting ({});
    }

    void makeController()
    {
        controller.reset();
        Controller::SlotAccess access;
        access.pedalModel = &pedalModel;
        access.pedalImpulse = &pedalImpulse;
        access.ampModel = &ampModel;
        access.cabModel = &cabModel;
        access.cabImpulse = &cabImpulse;
        controller = std::make_unique<Controller> (access, &sessionState);
    }

    juce::File home() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    // Dispatches until every request sent so far has had its reply handled and nothing
    // further was sent: the wait before checking that a reply set nothing off.
    bool waitUntilRepliesHandled() { return servicetest::waitUntilRepliesHandled (*controller); }

    SlotLog log;
    FakeModelSlot pedalModel { log, "pedal" };
    FakeImpulseSlot pedalImpulse { log, "pedalIr" };
    FakeModelSlot ampModel { log, "amp" };
    FakeModelSlot cabModel { log, "cab" };
    FakeImpulseSlot cabImpulse { log, "cabIr" };
    BrowserSessionState sessionState;
    juce::StringArray alerts;
    std::unique_ptr<Controller> controller;
};

// Counts the publications a controller makes to each listener family.
struct PublicationCounter : Controller::Listener, Controller::LoadedAssetListener
{
    void controllerChanged (const BrowserViewState&) override { ++viewChanges; }
    void onLoadedAssetChanged (const LoadedAssetSelections& selections) override
    {
        ++assetChanges;
        last = selections;
    }

    int viewChanges = 0;
    int assetChanges = 0;
    LoadedAssetSelections last;
};

} // namespace librarytest
