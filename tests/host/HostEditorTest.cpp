// The plug-in window as a host opens it (a real X window: CI runs these under Xvfb):
// its size and size limits from the settings file, opening and closing it again and
// again while audio runs, and how restores behave while it is open: one from another
// thread waits for the message thread, restores reach it, and a closed window is left
// alone.

#include "BackgroundAudio.h"
#include "display/HostDisplay.h"
#include "HostEnvironment.h"
#include "HostSignals.h"
#include "HostedPlugin.h"
#include "FullMachine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{

// A host's plug-in window: JUCE's VST3 view wrapper inside a desktop window, which
// attaches the plug-in's view when it is shown.
class EditorWindow
{
public:
    explicit EditorWindow (Instance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        settle();
    }

    ~EditorWindow()
    {
        // Nothing may be in flight when the view goes: JUCE's host window posts a call to
        // itself, unguarded, for every resize of the plug-in's X window it hears of.
        settle();

        if (editor != nullptr)
            window.removeChildComponent (editor.get());

        editor.reset();
        window.removeFromDesktop();
        settle();
    }

    juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }

    juce::Rectangle<int> size() const { return { editor->getWidth(), editor->getHeight() }; }

    // Asks for a size as a user dragging the window's corner would; the plug-in's limits
    // decide what it gets. The answer can come back through the X server, which a loaded
    // machine schedules late: the wait ends once the window holds `expected` (a hang guard
    // only), and what it then holds is returned.
    juce::Rectangle<int> resizeTo (int width, int height, juce::Rectangle<int> expected)
    {
        editor->setSize (width, height);
        settle();
        pumpUntil ([&] { return size() == expected; }, 20000);
        return size();
    }

private:
    // Lets the X events of the last change arrive and the calls they post run, in both
    // copies of JUCE (the attached plug-in runs its messages on this thread too); with
    // room for an X server that a loaded machine schedules late.
    static void settle()
    {
        for (int round = 0; round < 10; ++round)
            pumpMessages (10);
    }

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void writeEditorSettings (const juce::String& editorSection)
{
    const auto file = settingsFile();

    if (editorSection.isEmpty())
    {
        file.deleteFile();
        return;
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("{\"editor\":" + editorSection + "}"));
}

class HostEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            PELORIN_SKIP_UNLESS_REQUIRED ("no X display: run under xvfb-run");

        xErrorsBefore = xErrorCount();
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
    }

    void TearDown() override
    {
        settingsFile().deleteFile();

        // With the window manager's atoms in place, neither the host's windows nor the
        // plug-in's give the X server cause to complain.
        if (haveDisplay())
        {
            EXPECT_EQ (xErrorCount(), xErrorsBefore) << "X errors while the window was used";
        }
    }

    std::unique_ptr<Instance> instance;
    int xErrorsBefore = 0;
};

struct SizeCase
{
    const char* editorSettings; // the "editor" section, or empty for no settings file
    juce::Rectangle<int> opened;
    juce::Rectangle<int> smallest;
    juce::Rectangle<int> largest;
};

// The tone browser opens expanded (the browser state's default), so the window takes the
// stored height within 672..2800, times the zoom, and can be dragged within those limits.
TEST_F (HostEditor, SizeAndLimitsComeFromTheSettingsFile)
{
    const SizeCase cases[] = {
        { "", { 1160, 715 }, { 1050, 672 }, { 3840, 2800 } },
        { "{\"width\":1300,\"height\":900}", { 1300, 900 }, { 1050, 672 }, { 3840, 2800 } },
        { "{\"width\":900}", { 1050, 715 }, { 1050, 672 }, { 3840, 2800 } },
        { "{\"width\":5000}", { 3840, 715 }, { 1050, 672 }, { 3840, 2800 } },
        { "{\"width\":\"wide\"}", { 1050, 715 }, { 1050, 672 }, { 3840, 2800 } },
        // 1050 x 1.25 lies halfway and rounds to the even 1312; 715 x 1.25 gives 894.
        { "{\"zoom\":1.25,\"width\":1160,\"height\":715}", { 1450, 894 }, { 1312, 840 }, { 4800, 3500 } },
        { "{\"zoom\":0.3}", { 580, 358 }, { 525, 336 }, { 1920, 1400 } },
        { "{\"zoom\":6.0,\"width\":1050}", { 4200, 2860 }, { 4200, 2688 }, { 15360, 11200 } },
    };

    for (const auto& sizeCase : cases)
    {
        SCOPED_TRACE (juce::String ("settings: ") + sizeCase.editorSettings);
        writeEditorSettings (sizeCase.editorSettings);

        EditorWindow window (*instance);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_EQ (window.size(), sizeCase.opened);
        EXPECT_EQ (window.resizeTo (10, 10, sizeCase.smallest), sizeCase.smallest);
        EXPECT_EQ (window.resizeTo (20000, 20000, sizeCase.largest), sizeCase.largest);
    }
}

TEST_F (HostEditor, OpensAndClosesAgainAndAgainWhileAudioRuns)
{
    restorePluginState (*instance, makePluginState ({}, { colouringModel (ampSlot) }));
    prepare (*instance, 48000.0, 256);
    BackgroundAudio audio (*instance, 256);

    for (int round = 0; round < 15; ++round)
    {
        EditorWindow window (*instance);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_EQ (window.size(), (juce::Rectangle<int> { 1160, 715 }));
        audio.waitForBlocks (5);

        if (round % 5 == 0)
        {
            EXPECT_TRUE (savedPluginState (*instance).hasType ("PluginState"));
        }
    }

    audio.waitForBlocks (5);
    EXPECT_EQ (audio.nonFiniteSamples(), 0u);
}

// Before any audio, a restore from a host thread other than the message thread is applied
// at once, unless the window is open: then the plug-in hands it to its message thread.
TEST_F (HostEditor, ARestoreFromAnotherThreadWaitsForTheMessageThreadWhileTheWindowIsOpen)
{
    const auto first = makePluginState ({ { "out", 3.0f } }, { delayModel (ampSlot, 48000.0, 1) });
    const auto second = makePluginState ({ { "out", -5.0f } }, { delayModel (ampSlot, 48000.0, 2) });
    const auto third = makePluginState ({ { "out", 1.0f } }, { delayModel (ampSlot, 48000.0, 3) });

    {
        EditorWindow window (*instance);
        ASSERT_NE (window.get(), nullptr);

        juce::ValueTree savedRightAfter;
        runOnOtherThread ([&] {
            // Holding the host's message manager keeps the message thread from running the
            // plug-in's deferred restore before the save.
            const juce::MessageManagerLock lock;
            restorePluginState (*instance, first);
            savedRightAfter = savedPluginState (*instance);
        });

        EXPECT_NEAR (parameterIn (savedRightAfter, "out"), 3.0, 1.0e-4) << "parameters are taken at once";
        EXPECT_EQ (modelNameIn (savedRightAfter, ampSlot), "") << "the assets wait for the message thread";
        EXPECT_TRUE (pumpUntil ([&] { return modelNameIn (savedPluginState (*instance), ampSlot) == "Delay 1 at 48000"; }));

        // On the message thread itself the restore applies at once.
        restorePluginState (*instance, second);
        EXPECT_EQ (modelNameIn (savedPluginState (*instance), ampSlot), "Delay 2 at 48000");
    }

    juce::ValueTree savedRightAfter;
    runOnOtherThread ([&] {
        const juce::MessageManagerLock lock;
        restorePluginState (*instance, third);
        savedRightAfter = savedPluginState (*instance);
    });

    EXPECT_EQ (modelNameIn (savedRightAfter, ampSlot), "Delay 3 at 48000") << "with the window closed it applies at once";
}

// Restores during playback while the window is open and after it was closed: each one
// reaches the plug-in, without an X error or a broken sample, and the closed window's view
// is gone without harm. A host cannot look into the plug-in's window; that the open
// window is handed each restored state is checked on the processor and its editor
// directly (tests/plugin/editor/PluginEditorTest.cpp).
TEST_F (HostEditor, RestoresDuringPlaybackWithTheWindowOpenAndAfterItClosed)
{
    prepare (*instance, 48000.0, 256);
    BackgroundAudio audio (*instance, 256);
    audio.waitForBlocks (4);

    const auto expectAmpModel = [this] (const juce::String& name) {
        EXPECT_TRUE (pumpUntil ([&] { return modelNameIn (savedPluginState (*instance), ampSlot) == name; }, 10000))
            << "waiting for " << name;
    };

    for (int round = 0; round < 3; ++round)
    {
        {
            EditorWindow window (*instance);
            ASSERT_NE (window.get(), nullptr);
            restorePluginState (*instance, makePluginState ({}, { delayModel (ampSlot, 48000.0, 10 + round) }));
            expectAmpModel ("Delay " + juce::String (10 + round) + " at 48000");
        }

        restorePluginState (*instance, makePluginState ({}, { delayModel (ampSlot, 48000.0, 20 + round) }));
        expectAmpModel ("Delay " + juce::String (20 + round) + " at 48000");
    }

    audio.waitForBlocks (4);
    EXPECT_EQ (audio.nonFiniteSamples(), 0u);
}

} // namespace
} // namespace hosttest
