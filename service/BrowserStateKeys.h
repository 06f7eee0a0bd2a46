#pragma once

// The names inside the "Tone3000Browser" tree that the plug-in state, presets and the
// browser controller share. The tree holds properties only: five view keys and, per
// rig slot, keys made of a fixed slot prefix and a suffix ("currentNam" + "FileName").
// The prefixes are part of saved projects and presets, so they keep their historical
// spellings ("currentNam" for the amp, "currentIr" for the cab) whatever the slots are
// called in code. Names compare exactly, letter case included.

#include "service/BrowserCategory.h"
#include "service/BrowserSource.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace Karvo::Pelorin::Tone3000::BrowserStateKeys
{

// Type of the tree, a child of "PluginState".
inline constexpr const char* treeType = "Tone3000Browser";

// View keys: what the tone browser showed.
inline constexpr const char* selectedCategory = "selectedCategory";
inline constexpr const char* selectedSource = "selectedSource";
inline constexpr const char* searchText = "searchText";
inline constexpr const char* viewMode = "viewMode";
inline constexpr const char* browserExpanded = "browserExpanded";
inline constexpr std::array<const char*, 5> viewKeys { selectedCategory, selectedSource, searchText, viewMode, browserExpanded };

// Slot prefixes, in slot order pedal, amp, cab.
inline constexpr const char* pedalPrefix = "currentPedal";
inline constexpr const char* ampPrefix = "currentNam";
inline constexpr const char* cabPrefix = "currentIr";
inline constexpr std::array<const char*, 3> slotPrefixes { pedalPrefix, ampPrefix, cabPrefix };

// Slot key suffixes, appended to a slot prefix.
inline constexpr const char* relativePath = "RelativePath";
inline constexpr const char* absolutePath = "AbsolutePath";
inline constexpr const char* localPackDirectory = "LocalPackDirectory";
inline constexpr const char* localPackSelectedRelativePath = "LocalPackSelectedRelativePath";
inline constexpr const char* displayName = "DisplayName";
inline constexpr const char* fileName = "FileName";
inline constexpr const char* category = "Category";
inline constexpr const char* artworkPath = "ArtworkPath";
inline constexpr const char* toneId = "ToneId";
inline constexpr const char* toneMetadataJson = "ToneMetadataJson";
inline constexpr const char* modelMetadataJson = "ModelMetadataJson";
inline constexpr const char* artworkImageData = "ArtworkImageData";

// The two slot flags are appended to the slot's DisplayName key, not to the prefix:
// "currentPedalDisplayNameSupportsLite", "currentNamDisplayNameUsesLiteParameter".
inline constexpr const char* supportsLiteSuffix = "SupportsLite";
inline constexpr const char* usesLiteParameterSuffix = "UsesLiteParameter";

// [any thread] The key `prefix` + `suffix`, e.g. slotKey (ampPrefix, fileName).
juce::Identifier slotKey (const char* prefix, const char* suffix);

// [any thread] One of the slot's two flags: `prefix` + "DisplayName" + `flagSuffix`.
juce::Identifier displayNameFlagKey (const char* prefix, const char* flagSuffix);

// [any thread] The words the view keys store, which the service trace uses too: "all"
// (also for a value outside 1 to 7) or the category's code, and "browse" (also for a value
// outside 1 to 4), "favorites", "created", "recent" or "local".
juce::String categoryWord (BrowserCategory category);
juce::String sourceWord (BrowserSource source);

// [any thread] Whether `name` is exactly one of the five view keys.
bool isViewKey (const juce::Identifier& name);

// [any thread] Whether `name` begins with one of the three slot prefixes (so any
// continuation is a slot key, known or not).
bool hasSlotPrefix (const juce::Identifier& name);

// [any thread] The first child of `pluginState` whose type is "Tone3000Browser"; an
// invalid tree when there is none or `pluginState` is invalid.
juce::ValueTree findBrowserTree (const juce::ValueTree& pluginState);

} // namespace Karvo::Pelorin::Tone3000::BrowserStateKeys
