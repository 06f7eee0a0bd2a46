#pragma once

// juce::XmlDocument parses an element inside another by recursion, so a shared preset file
// nested a million levels deep would overflow the stack, and entities declared in a
// document type can expand into further elements without end. Before an XML preset is
// parsed, this scan walks its markup (tags, comments, character data, processing
// instructions, quoted attribute values) without building anything and refuses a document
// whose elements nest deeper than the bound, or that declares a document type: preset
// files never need one.

#include <juce_core/juce_core.h>

namespace BrixPresetMenu
{

// Far deeper than a plug-in state (a "PluginState" with its parameter tree and nodes).
inline constexpr int maxPresetXmlNesting = 32;

// [any thread] Whether `text` can go to juce::XmlDocument: its elements nest at most
// `maxDepth` levels and it declares no document type. Markup that is cut off passes (the
// parser then finds no complete document).
bool isXmlNestingWithin (const juce::String& text, int maxDepth = maxPresetXmlNesting);

} // namespace BrixPresetMenu
