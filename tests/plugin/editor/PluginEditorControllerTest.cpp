// The plug-in window's TONE3000 controller: built with the window from the processor's
// browser state, handed every restored state (also one applied at once before audio),
// and its publications kept in the processor after the window closes.

#include "tests/plugin/PluginTestFixture.h"

#include "plugin/editor/PluginEditor.h"
#include "service/Controller.h"

#include <gtest/gtest.h>

namespace plugintest
{
namespace
{

using PluginEditorController = PluginTest;

juce::MemoryBlock stateWithBrowserSource (PluginProcessor& processor, const juce::String& source)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto tree = juce::ValueTree::fromXml (*xml);
    tree.removeChild (tree.getChildWithName ("Tone3000Browser"), nullptr);
    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("selectedSource", source, nullptr);
    tree.appendChild (browser, nullptr);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), result);
    return result;
}

TEST_F (PluginEditorController, theWindowsControllerTakesRestoredBrowserStatesAndLeavesItsStateBehind)
{
    using Karvo::Pelorin::Tone3000::BrowserSource;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* window = dynamic_cast<PluginEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getController().getViewState().source, BrowserSource::browse);
    EXPECT_TRUE (processor->getBrowserSessionState().copyTree().isValid()); // written at once

    // No audio has run: the restore applies at once, and the controller still hears of it.
    const auto block = stateWithBrowserSource (*processor, "recent");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    drainMessages();
    EXPECT_EQ (window->getController().getViewState().source, BrowserSource::recent);
    EXPECT_EQ (processor->getBrowserSessionState().copyTree()["selectedSource"].toString(), "recent");

    // The next window starts where this one ended.
    editor.reset();
    editor.reset (processor->createEditorIfNeeded());
    window = dynamic_cast<PluginEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getController().getViewState().source, BrowserSource::recent);
}

} // namespace
} // namespace plugintest
