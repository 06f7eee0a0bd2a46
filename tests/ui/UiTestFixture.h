#pragma once

// What every test of the shared controls needs: JUCE's GUI (the tests run under Xvfb),
// the message thread on the test's own thread, settings in a temporary folder, a desktop
// appearance the test sets, keyboard navigation off, and no appearance manager left over
// from an earlier test.

#include "MessagePump.h"
#include "display/HostDisplay.h"

#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"
#include "ui/SystemAppearance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace uitest
{

// Windows on bare Xvfb need the window-manager atoms that JUCE only looks up: they are
// interned before any test (and so before JUCE opens its display).
struct DisplayEnvironment : ::testing::Environment
{
    void SetUp() override { hosttest::prepareHostDisplay(); }
    void TearDown() override { hosttest::closeHostDisplay(); }
};
inline const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applicationData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("pelorin-ui-test", {}, false);
        ASSERT_TRUE (applicationData.createDirectory());
        Karvo::Pelorin::SettingsStore::setApplicationDataDirectoryForTesting (applicationData);
        Karvo::Pelorin::SystemAppearance::setProviderForTesting ([this] { ++systemReads; return systemDark; });
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    void TearDown() override
    {
        delete Karvo::Pelorin::AppearanceManager::getInstanceWithoutCreating();
        Karvo::Pelorin::SystemAppearance::setProviderForTesting ({});
        Karvo::Pelorin::SettingsStore::setApplicationDataDirectoryForTesting ({});
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
        applicationData.deleteRecursively();
    }

    // Dispatches messages until `condition` holds; false after `timeoutMs`.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return messagepump::pumpUntil (condition, timeoutMs);
    }

    static void pumpFor (int milliseconds) { messagepump::pumpFor (milliseconds); }

    juce::File settingsFile() const { return Karvo::Pelorin::SettingsStore::getSettingsFile(); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File applicationData;
    bool systemDark = false;
    int systemReads = 0;
};

// A mouse event on `component` at `position`, pressed at `downPosition`.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    std::optional<juce::Point<float>> downPosition = {}, int clicks = 1, bool dragged = false)
{
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, time, downPosition.value_or (position), time, clicks, dragged);
}

// Sends a mouse event through the window's peer, as the display would, so that the mouse
// is over what lies under `position` (in the window's coordinates). The real pointer does
// not move: a button pressed and released at one point clicks, but JUCE asks the real
// pointer during drags, so a drag loses the click.
inline void sendMouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys modifiers = {})
{
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

// A window on the Xvfb display holding one component, so that it is showing and can
// take keyboard focus.
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, int width = 400, int height = 300)
    {
        host.setBounds (0, 0, width, height);
        host.addAndMakeVisible (content);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    ~TestWindow() { host.removeFromDesktop(); }

    juce::Component host;
};

} // namespace uitest
