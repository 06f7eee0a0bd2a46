// The plug-in window's audio settings: the standalone application (stood in for by a
// device manager over a device type of the test's own) hands the rig editor the callback
// and the flag that show its audio settings button, and the window shows the overlay over
// itself, lays it out with the window and lets it go first; a plug-in shows neither.

#include "OwnedTimerClock.h"
#include "tests/plugin/PluginTestFixture.h"

#include "tests/ui/editor/TestAudioDevices.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/editor/StandaloneAudioSettings.h"
#include "rig/ParameterIds.h"
#include "service/Controller.h"
#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/ScopedMessageBox.h"

#include "tests/plugin/EditorSnapshot.h"
#include "display/HostDisplay.h"
#include "display/WindowFocus.h"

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

TEST_F (StandaloneAudioSettingsWindow, theKeyboardStaysInTheOpenOverlayAndReturnsToItsOpener)
{
    if (! hosttest::haveDisplay())
        GTEST_SKIP() << "needs an X display";

    runAsStandalone();
    openWindow();
    window->addToDesktop (0);
    window->setVisible (true);
    pumpFor (20);
    auto& rig = window->getAmpEditor();
    auto& peer = *window->getPeer();
    const auto press = [&peer] (int code, int modifiers = 0) { return peer.handleKeyPress (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0)); };
    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };

    // A pedal model behind the overlay, whose tile's clear button Return would press.
    const auto drive = settingsFolder.getChildFile ("Drive.nam");
    drive.replaceWithData (delayModel (1).getData(), delayModel (1).getSize());
    rig.pedalTile->filesDropped ({ drive.getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return rig.pedalTile->isLoaded() && rig.pedalTile->clearButton.isShowing(); }));
    // The rig sets the slot's delay compensation after the load, on a posted call.
    auto* pedalOffset = processor->getParameters().getParameter (Karvo::Pelorin::ParameterIds::pedalPdcOffset);
    ASSERT_TRUE (pumpUntil ([&] { return pedalOffset->getValue() > 0.0f; }));
    juce::Array<float> parameters;
    for (auto* parameter : static_cast<juce::AudioProcessor&> (*processor).getParameters())
        parameters.add (parameter->getValue());

    ASSERT_TRUE (windowfocus::focusWindow (*window));
    window->grabKeyboardFocus();
    ASSERT_TRUE (press (juce::KeyPress::tabKey));
    ASSERT_TRUE (Karvo::Pelorin::keyboardNavigationActive);

    for (const bool byMouse : { false, true })
    {
        SCOPED_TRACE (byMouse ? "opened by the mouse" : "opened from the keyboard");
        auto& gear = *rig.settingsGear;
        gear.grabKeyboardFocus();

        if (byMouse)
        {
            const auto at = window->getLocalArea (&gear, gear.getLocalBounds()).getCentre().toFloat();
            for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, modifiers, juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }
        else
        {
            ASSERT_TRUE (press (juce::KeyPress::returnKey));
        }

        ASSERT_TRUE (pumpUntil ([&] { return window->getAudioSettingsOverlay() != nullptr && window->getAudioSettingsOverlay()->isVisible(); }));
        auto& overlay = *window->getAudioSettingsOverlay();

        // Opened by the mouse, Tab starts the navigation inside; its first stop is the
        // audio system box.
        if (byMouse)
        {
            EXPECT_TRUE (press (juce::KeyPress::tabKey));
        }

        EXPECT_EQ (focused(), &overlay.getDeviceTypeBox());

        // Tab walks the overlay's controls only, round to the start.
        std::vector<juce::Component*> stops;
        for (int n = 0; n < 60 && (stops.empty() || focused() != stops.front()); ++n)
        {
            auto* stop = focused();
            ASSERT_NE (stop, nullptr);
            EXPECT_TRUE (overlay.isParentOf (stop)) << "a stop behind the overlay: " << typeid (*stop).name();
            stops.push_back (stop);
            press (juce::KeyPress::tabKey);
        }
        const auto has = [&] (juce::Component* c) { return std::find (stops.begin(), stops.end(), c) != stops.end(); };
        EXPECT_TRUE (has (&overlay.getRescanButton()));
        EXPECT_TRUE (has (&overlay.getCloseButton()));

        // Return acts inside: Rescan asks the devices again; the rig is as it was.
        auto* type = dynamic_cast<uitest::TestAudioDeviceType*> (manager->getCurrentDeviceTypeObject());
        const int scans = type->scans;
        for (int n = 0; n < 60 && focused() != &overlay.getRescanButton(); ++n)
            press (juce::KeyPress::tabKey);
        EXPECT_TRUE (press (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([&] { return type->scans > scans; }));
        EXPECT_TRUE (rig.pedalTile->isLoaded());
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (static_cast<juce::AudioProcessor&> (*processor).getParameters()[i]->getValue(), parameters[i]) << i;

        // Closed from its close button, the focus goes back to the gear.
        for (int n = 0; n < 60 && focused() != &overlay.getCloseButton(); ++n)
            press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
        EXPECT_TRUE (press (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([&] { return window->getAudioSettingsOverlay() == nullptr; }));
        EXPECT_EQ (focused(), &gear);
        EXPECT_TRUE (rig.pedalTile->isLoaded());
    }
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

    // From the keyboard: the focus on the audio system box.
    Karvo::Pelorin::keyboardNavigationActive = true;
    window->getAudioSettingsOverlay()->getDeviceTypeBox().grabKeyboardFocus();

    for (const bool dark : { true, false })
    {
        Karvo::Pelorin::AppearanceManager::getInstance()->setDarkMode (dark, true);
        pumpFor (50);
        writeEditorSnapshot (*window, juce::String ("window_audio_settings_keyboard_") + (dark ? "dark" : "bright"));
    }

    Karvo::Pelorin::keyboardNavigationActive = false;
}

} // namespace
} // namespace plugintest
