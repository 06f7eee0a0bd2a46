#pragma once

// Writes a component as it draws itself to snapshots/editor/<name>.png in the build folder,
// for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace plugintest
{

inline void writeEditorSnapshot (juce::Component& c, const juce::String& name)
{
    const auto folder = juce::File (PELORIN_EDITOR_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, *stream));
}

} // namespace plugintest
