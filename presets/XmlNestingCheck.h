#pragma once

// A scan of XML markup (tags, comments, character data, processing instructions, quoted
// attribute values) that builds nothing and refuses a document whose elements nest deeper
// than a bound, or that declares a document type: preset files never need one.
//
// Preset files are read by the plug-in state's bounded reader (plugin/StateXmlReader.h),
// which refuses deep nesting itself (at maxPresetXmlNesting for presets). A UTF-16 preset
// is converted to UTF-8 for that reader, and this scan runs on its text first, so such a
// file is also refused for a document type; UTF-8 presets go to the reader directly.

#include <juce_core/juce_core.h>

namespace BrixPresetMenu
{

// Far deeper than a plug-in state (a "PluginState" with its parameter tree and nodes).
inline constexpr int maxPresetXmlNesting = 32;

// [any thread] Whether `text` passes: its elements nest at most `maxDepth` levels and it
// declares no document type. Markup that is cut off passes (the reader then finds no
// complete document).
bool isXmlNestingWithin (const juce::String& text, int maxDepth = maxPresetXmlNesting);

} // namespace BrixPresetMenu
