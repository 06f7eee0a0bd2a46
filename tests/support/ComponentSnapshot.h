#pragma once

// Writes what a component paints to `<folder>/<name>.png`, for a person to open and look
// at (tests that draw controls leave their pictures in the build folder).

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace snapshot
{

inline void writeComponentSnapshot (juce::Component& component, const juce::File& folder, const juce::String& name)
{
    folder.createDirectory();
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, *stream));
}

} // namespace snapshot
