#pragma once

// A Controller on a manual clock with its session kept in memory, against the stand-in.

#include "ManualClock.h"
#include "MemorySecretStore.h"
#include "RepliesHandled.h"
#include "ServiceTestBase.h"

#include "service/Controller.h"
#include "service/SessionKeychain.h"

#include <memory>

namespace servicetest
{

class ControllerTestBase : public ServiceTestBase
{
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        Karvo::Pelorin::Tone3000::SessionKeychain::setStoreForTesting (std::make_unique<MemorySecretStore> (secrets));
        makeController();
    }

    void TearDown() override
    {
        if (controller != nullptr)
            controller->removeListener (&statusLog);
        controller.reset();
        Karvo::Pelorin::Tone3000::SessionKeychain::setStoreForTesting (nullptr);
    }

    void makeController()
    {
        if (controller != nullptr)
            controller->removeListener (&statusLog);
        controller.reset();
        statusLog.seen.clear();
        clock = std::make_shared<ManualClock>();
        controller = std::make_unique<Karvo::Pelorin::Tone3000::Controller>();
        controller->addListener (&statusLog);
        controller->setClockForTesting (clock);
        // The "browser": approves the sign-in at once, as a user would.
        controller->setWebBrowserOpenerForTesting ([this] (const juce::URL& url)
        {
            ++browserOpenings;
            if (approveInBrowser)
                url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (10000));
            return browserOpens;
        });
    }

    Karvo::Pelorin::Tone3000::BrowserViewState state() const { return controller->getViewState(); }

    // Dispatches until the status line has read `message`: a signed-in controller goes on
    // to request its list at once, whose texts follow.
    bool waitForMessage (const juce::String& message)
    {
        return pumpUntil ([&] { return state().statusMessage == message || statusLog.seen.contains (message); });
    }

    // Dispatches until the server has seen `count` requests to `path`.
    bool waitForRequests (const juce::String& path, int count)
    {
        return pumpUntil ([&] { return server().requests (path).size() >= count; });
    }

    // Dispatches until every request sent so far has had its reply handled and nothing
    // further was sent: the wait before checking that a reply set nothing off.
    bool waitUntilRepliesHandled() { return servicetest::waitUntilRepliesHandled (*controller); }

    void storeSession (const juce::String& access, const juce::String& refresh, std::int64_t expiresInMs)
    {
        Karvo::Pelorin::Tone3000::OAuthSession session { access, refresh, clock->nowMilliseconds() + expiresInMs };
        controller->setSessionForTesting (session);
    }

    struct StatusLog : Karvo::Pelorin::Tone3000::Controller::Listener
    {
        void controllerChanged (const Karvo::Pelorin::Tone3000::BrowserViewState& s) override { seen.add (s.statusMessage); }
        juce::StringArray seen;
    };

    StatusLog statusLog;
    std::shared_ptr<MemorySecretItems> secrets = std::make_shared<MemorySecretItems>();
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<Karvo::Pelorin::Tone3000::Controller> controller;
    bool approveInBrowser = true;
    bool browserOpens = true;
    int browserOpenings = 0;
};

} // namespace servicetest
