// The plug-in window's audio settings: the standalone application (stood in for by a
// device manager over a device type of the test's own) hands the rig editor the callback
// and the flag that show its audio settings button, and the window shows the overlay over
// itself, lays it out with the window and lets it go first; a plug-in shows neither.

#include "OwnedTimerClock.h"
#include "tests/plugin/PluginTestFixture.h"

#include "tests/ui/editor/TestAudioDevices.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/editor/StandaloneAudioSettings.h"
#include "service/Controller.h"
#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/ScopedMessageBox.h"

#include "tests/plugin/EditorSnapshot.h"

#include <gtest/gtest.h>

namespace plugintest
{
namespace
{

namespace Standalone = Karvo::Pelorin::StandaloneAudioSettings;
using Karvo::Pelorin::AudioSettingsOverlay;

class StandaloneAudioSettingsWindow : public PluginTest
{
protected:
    void SetUp() override
    {
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
        Karvo::Pelorin::ScopedMessageBox::setPresenterForTesting (
            [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) { return std::function<void()>(); });
    }

    void TearDown() override
    {
        window.reset();
        // The browser panel's visible refresh (300 ms) and the coalesced publications run out.
        EXPECT_TRUE (messagepump::pumpUntilTimerFired (300));
        Standalone::setDeviceManagerForTesting (nullptr);
        manager.reset();
        Karvo::Pelorin::ScopedMessageBox::setPresenterForTesting ({});
        delete Karvo::Pelorin::AppearanceManager::getInstanceWithoutCreating();
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    // The standalone application: its device manager, with a four-input test device open.
    void runAsStandalone()
    {
        manager = std::make_unique<juce::AudioDeviceManager>();
        manager->addAudioDeviceType (std::make_unique<uitest::TestAudioDeviceType> ("Test Audio", 4, 2));
        ASSERT_EQ (uitest::openTestDevice (*manager, "Test Audio"), juce::String());
        Standalone::setDeviceManagerForTesting (manager.get());
        ASSERT_TRUE (Standalone::isAvailable());
    }

    PluginEditor& openWindow()
    {
        window = std::make_unique<PluginEditor> (*processor);
        window->getController().setClockForTesting (clock);
        return *window;
    }

    std::shared_ptr<testclock::OwnedTimerClock> clock = std::make_shared<testclock::OwnedTimerClock>();
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::unique_ptr<PluginEditor> window;
};

TEST_F (StandaloneAudioSettingsWindow, onlyTheStandaloneShowsTheAudioSettingsButtonAndItOpensTheOverlay)
{
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        window.reset();

        if (standalone)
            runAsStandalone();

        EXPECT_EQ (Standalone::isAvailable(), standalone);
        EXPECT_EQ (Standalone::findDeviceManager() != nullptr, standalone);
        openWindow();
        auto& rig = window->getAmpEditor();

        // The desktop header carries the gear; the "Audio Setup" text button belongs to the
        // phone settings page and stays hidden here either way.
        ASSERT_NE (rig.settingsGear, nullptr);
        EXPECT_EQ (rig.settingsGear->isVisible(), standalone);
        EXPECT_EQ (rig.audioSetupButton.getButtonText(), "Audio Setup");
        EXPECT_FALSE (rig.audioSetupButton.isVisible());

        rig.settingsGear->triggerClick();
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
        rig.audioSetupButton.triggerClick();
        ASSERT_TRUE (messagepump::pumpUntilSettled());

        if (! standalone)
        {
            EXPECT_EQ (window->getAudioSettingsOverlay(), nullptr);
            continue;
        }

        auto* overlay = window->getAudioSettingsOverlay();
        ASSERT_NE (overlay, nullptr);
        EXPECT_TRUE (overlay->isVisible());
        EXPECT_EQ (overlay->getParentComponent(), window.get());
        EXPECT_EQ (overlay->getBounds(), window->getLocalBounds());
        EXPECT_EQ (overlay->getLayoutMode(), AudioSettingsOverlay::fullLayout);
        EXPECT_EQ (overlay->getInputChannelList().getChannelNames().size(), 4);
    }
}

TEST_F (StandaloneAudioSettingsWindow, theOverlayFollowsTheWindowClosesAfterItsClickAndGoesFirst)
{
    runAsStandalone();
    openWindow();
    window->showAudioSettings();
    auto* overlay = window->getAudioSettingsOverlay();
    ASSERT_NE (overlay, nullptr);

    window->setSize (window->getWidth() + 120, window->getHeight());
    EXPECT_EQ (overlay->getBounds(), window->getLocalBounds());

    // Closing hides at once and deletes once the click is over; showing again builds anew.
    overlay->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return window->getAudioSettingsOverlay() == nullptr; }));
    window->showAudioSettings();
    window->closeAudioSettings();
    EXPECT_FALSE (window->getAudioSettingsOverlay()->isVisible());
    // Shown again before the posted deletion runs: it stays.
    window->showAudioSettings();
    ASSERT_TRUE (messagepump::pumpUntilSettled());
    ASSERT_NE (window->getAudioSettingsOverlay(), nullptr);
    EXPECT_TRUE (window->getAudioSettingsOverlay()->isVisible());

    // Teardown: the overlay goes before the badge and the rig editor.
    struct DeletionOrder : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& c) override { deleted.push_back (&c); }
        std::vector<juce::Component*> deleted;
    } order;
    juce::Component* watched[] { window->getAudioSettingsOverlay(), &window->getUpdateBadge(), &window->getAmpEditor() };

    for (auto* c : watched)
        c->addComponentListener (&order);

    window.reset();
    ASSERT_EQ (order.deleted.size(), 3u);
    EXPECT_EQ (order.deleted[0], watched[0]);
    EXPECT_EQ (order.deleted[1], watched[1]);
    EXPECT_EQ (order.deleted[2], watched[2]);

    // The manager outlives the window: its changes reach no one that has gone.
    manager->sendSynchronousChangeMessage();
    manager->sendChangeMessage();
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
}

TEST_F (StandaloneAudioSettingsWindow, snapshotsOfTheOverlayOverTheWindow)
{
    runAsStandalone();
    openWindow();
    window->addToDesktop (0);
    window->setVisible (true);
    pumpFor (50);
    window->showAudioSettings();

    for (const bool dark : { true, false })
    {
        Karvo::Pelorin::AppearanceManager::getInstance()->setDarkMode (dark, true);
        pumpFor (50);
        writeEditorSnapshot (*window, juce::String ("window_audio_settings_") + (dark ? "dark" : "bright"));
    }
}

} // namespace
} // namespace plugintest
