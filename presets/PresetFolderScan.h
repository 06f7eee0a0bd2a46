#pragma once

// Lists the preset files under a folder at any depth. Symbolic links are followed (a
// user may link a shared folder into the preset folder), but a folder reached a second
// time, through a link that points back up the tree or at a sibling, is not entered
// again, so a link loop cannot make the scan run for ever. Hidden files and folders are
// listed like the others.

#include <juce_core/juce_core.h>

namespace BrixPresetMenu::PresetFolderScan
{

// [not the audio thread] Every file (no folder) under `folder` whose name ends in
// `extension`, in the order the walk meets them; empty when `folder` is no folder.
juce::Array<juce::File> listPresetFiles (const juce::File& folder, const juce::String& extension);

} // namespace BrixPresetMenu::PresetFolderScan
