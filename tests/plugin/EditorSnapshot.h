#pragma once

// Writes a component as it draws itself to snapshots/editor/<name>.png in the build folder,
// for a person to look at.

#include "ComponentSnapshot.h"

namespace plugintest
{

inline void writeEditorSnapshot (juce::Component& c, const juce::String& name)
{
    snapshot::writeComponentSnapshot (c, juce::File (juce::String::fromUTF8 (PELORIN_EDITOR_SNAPSHOT_DIR)), name);
}

} // namespace plugintest
