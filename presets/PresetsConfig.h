#pragma once

#include <juce_core/juce_core.h>

namespace BrixPresetMenu
{

// How a preset bar is set up; only these fields have an effect.
struct Config
{
    // Full path of the preset folder. Empty: "Presets" in the company and product
    // folders of the user's application-data folder.
    juce::String presetFolder;

    // Extension of preset files, with its dot. Empty: the product's (PresetFileFormat).
    juce::String fileExtension;

    // False rewrites a preset that was read as XML in binary form right after loading it;
    // true leaves such files as they are.
    bool keepXmlPresetFiles = false;
};

} // namespace BrixPresetMenu
