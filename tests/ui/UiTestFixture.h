#pragma once

// What every test of the shared controls needs: JUCE's GUI (the tests run under Xvfb),
// the message thread on the test's own thread, settings in a temporary folder, a desktop
// appearance the test sets, keyboard navigation off, and no appearance manager left over
// from an earlier test.

#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"
#include "ui/SettingsStore.h"
#include "ui/SystemAppearance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace ui_test
{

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        return true;
    }

    static void pumpFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    juce::File settingsFile() const { return Karvo::Pelorin::SettingsStore::getSettingsFile(); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File applicationData;
    bool systemDark = false;
    int systemReads = 0;
};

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

} // namespace ui_test
