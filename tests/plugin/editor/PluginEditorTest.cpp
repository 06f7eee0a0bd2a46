// The plug-in window as the processor relies on it: open mark and state-restored handler
// for exactly its lifetime, each restored state handed to it while it is open, and its
// size from the settings file within its limits.

#include "tests/plugin/PluginTestFixture.h"

#include "plugin/editor/PluginEditor.h"
#include "rig/ParameterIds.h"
#include "ui/SettingsStore.h"

#include <gtest/gtest.h>

namespace plugintest
{
namespace
{

namespace Settings = Karvo::Pelorin::SettingsStore;
namespace ids = Karvo::Pelorin::ParameterIds;

using PluginEditorWindow = PluginTest;

TEST_F (PluginEditorWindow, whileOpenItMarksTheProcessorAndTakesRestoredStates)
{
    EXPECT_FALSE (processor->isEditorOpen());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<PluginEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (processor->isEditorOpen());
    EXPECT_TRUE (static_cast<bool> (processor->onStateRestored));

    editor.reset();
    EXPECT_FALSE (processor->isEditorOpen());
    EXPECT_FALSE (static_cast<bool> (processor->onStateRestored));

    // Closed, a restore applies without calling into an editor. The window's controller
    // left its browser tree, which records an empty amp slot, and a state whose browser
    // tree records no amp asset drops its amp node: this model is loaded past the
    // controller, so the tree is forgotten first.
    processor->getBrowserSessionState().restoreFrom (juce::ValueTree ("PluginState"));
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (3)));
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    drainMessages();
    EXPECT_TRUE (activeRig().getModelAccess (Rig::amp).hasModel());
}

TEST_F (PluginEditorWindow, whileOpenDuringPlaybackItIsHandedEachRestoredState)
{
    prepare();
    ASSERT_TRUE (loadDirectly (Rig::amp, delayModel (3)));
    runAudio();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* window = dynamic_cast<PluginEditor*> (editor.get());
    ASSERT_NE (window, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        setParameter (ids::out, (float) -round);
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle());

        EXPECT_EQ (window->getRestoredStateCount(), round + 1);
        EXPECT_FLOAT_EQ (savedParameter (window->getLastRestoredState(), ids::out), (float) -round)
            << "the state handed over is the one restored";
    }

    // Closed, it is called no more (a sanitizer build would catch a call into it).
    editor.reset();
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (settle());
}

struct SizeCase
{
    const char* name;
    juce::var zoom, width, height;
    bool expanded;
    double expectedZoom;
    int expectedWidth, expectedHeight, minimumWidth, maximumWidth, minimumHeight, maximumHeight, expandedHeight;
};

TEST_F (PluginEditorWindow, itsSizeFollowsTheSettingsWithinItsLimits)
{
    // Expanded (the browser state's default) it opens at the stored height; collapsed at 411.
    const SizeCase cases[] = {
        { "no settings", {}, {}, {}, true, 1.0, 1160, 715, 1050, 3840, 672, 2800, 715 },
        { "collapsed", {}, {}, {}, false, 1.0, 1160, 411, 1050, 3840, 411, 411, 715 },
        { "zoom below the range", 0.2, {}, {}, true, 0.5, 580, 358, 525, 1920, 336, 1400, 715 },
        { "zoom above the range", 6.0, {}, {}, false, 4.0, 4640, 1644, 4200, 15360, 1644, 1644, 715 },
        { "zoom 1.25 rounds halves to even", 1.25, 1160, 715, true, 1.25, 1450, 894, 1312, 4800, 840, 3500, 715 },
        { "too narrow and too low", {}, 900, 500, true, 1.0, 1050, 672, 1050, 3840, 672, 2800, 672 },
        { "too wide and too high", {}, 5000, 4000, true, 1.0, 3840, 2800, 1050, 3840, 672, 2800, 2800 },
        { "a width that is no number", {}, "wide", {}, false, 1.0, 1050, 411, 1050, 3840, 411, 411, 715 },
        { "sizes beyond the integer range", {}, 1e30, 1e30, true, 1.0, 3840, 2800, 1050, 3840, 672, 2800, 2800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings::getSettingsFile().deleteFile();
        juce::ValueTree state ("PluginState");
        state.appendChild (juce::ValueTree ("Tone3000Browser").setProperty ("browserExpanded", c.expanded, nullptr), nullptr);
        processor->getBrowserSessionState().restoreFrom (state);

        if (! c.zoom.isVoid())
            Settings::writeValue ("editor", "zoom", c.zoom);

        if (! c.width.isVoid())
            Settings::writeValue ("editor", "width", c.width);

        if (! c.height.isVoid())
            Settings::writeValue ("editor", "height", c.height);

        PluginEditor editor (*processor);
        EXPECT_EQ (editor.getAmpEditor().isBrowserExpanded(), c.expanded);
        EXPECT_DOUBLE_EQ (editor.getZoom(), c.expectedZoom);
        EXPECT_EQ (editor.getWidth(), c.expectedWidth);
        EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        EXPECT_EQ (editor.getRememberedExpandedHeight(), c.expandedHeight);
        auto* limits = editor.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), c.minimumWidth);
        EXPECT_EQ (limits->getMaximumWidth(), c.maximumWidth);
        EXPECT_EQ (limits->getMinimumHeight(), c.minimumHeight);
        EXPECT_EQ (limits->getMaximumHeight(), c.maximumHeight);

        // The rig editor is laid out unzoomed and scaled by the zoom.
        EXPECT_EQ (editor.getAmpEditor().getWidth(), juce::jlimit (1050, 3840, juce::roundToInt (editor.getWidth() / c.expectedZoom)));
    }
}

} // namespace
} // namespace plugintest
