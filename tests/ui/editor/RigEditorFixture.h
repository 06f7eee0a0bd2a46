#pragma once

// The rig editor inside the plug-in window on a real processor, for the tests of
// plugin_rig_editor_test: the window opened on the test's display (or off it), the dark
// theme and keyboard navigation off at the start and restored after, and a recorder of
// the host's change gestures.

#include "tests/plugin/EditorSnapshot.h"
#include "OwnedTimerClock.h"
#include "tests/plugin/PluginTestFixture.h"
#include "tests/service/support/RepliesHandled.h"

#include "plugin/editor/PluginEditor.h"
#include "service/Controller.h"
#include "ui/AppearanceManager.h"
#include "ui/ProcessFlags.h"

#include <map>

namespace uitest
{

using namespace plugintest;

using Karvo::Pelorin::AmpEditorComponent;

// Counts the host's change gestures and value changes per parameter.
struct GestureRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
    void clear()
    {
        begins.clear();
        ends.clear();
        changes.clear();
    }

    std::map<int, int> begins, ends, changes;
};

class RigEditor : public PluginTest
{
protected:
    void SetUp() override
    {
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    void TearDown() override
    {
        window.reset();
        // The browser panel's visible refresh (300 ms after it shows) and the controller's
        // coalesced publications (50 ms) run out before the test ends: a delayed call still
        // pending when the message loop goes is never freed.
        EXPECT_TRUE (messagepump::pumpUntilTimerFired (300));
        delete Karvo::Pelorin::AppearanceManager::getInstanceWithoutCreating();
        Karvo::Pelorin::keyboardNavigationActive = false;
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    AmpEditorComponent& open (bool onDesktop = false)
    {
        window = std::make_unique<PluginEditor> (*processor);
        window->getController().setClockForTesting (clock);

        if (onDesktop)
        {
            window->addToDesktop (0);
            window->setVisible (true);
            pumpFor (20);
        }

        return window->getAmpEditor();
    }

    AmpEditorComponent& editor() { return window->getAmpEditor(); }

    // Dispatches until the window's controller has had its replies handled, its coalesced
    // publications (50 ms) and the panel's timers have had their turn, a timer longer than
    // them having fired, and what that turn sent has been answered too: the wait before
    // checking that nothing followed.
    bool waitUntilSettled()
    {
        const auto& controller = window->getController();
        return servicetest::waitUntilRepliesHandled (controller) && messagepump::pumpUntilSettled()
            && servicetest::waitUntilRepliesHandled (controller);
    }

    int parameterIndex (const juce::String& id)
    {
        return processor->getParameters().getParameter (id)->getParameterIndex();
    }

    static juce::KeyPress key (int code, int modifiers = 0) { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }

    juce::File writeImage (const juce::String& name, int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics (image).fillAll (colour);
        const auto file = settingsFolder.getChildFile (name);
        file.deleteFile();
        auto stream = file.createOutputStream();
        juce::PNGImageFormat().writeImageToStream (image, *stream);
        return file;
    }

    std::shared_ptr<testclock::OwnedTimerClock> clock = std::make_shared<testclock::OwnedTimerClock>();
    std::unique_ptr<PluginEditor> window;
};

} // namespace uitest
