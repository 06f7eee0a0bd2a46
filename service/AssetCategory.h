#pragma once

// The category of a tone or model: which kind of gear it captures, and so which rig slot
// it loads into and which library sub-folder holds it. The numbers are stored (map keys,
// saved lists), so they never change; code that meets a number outside 0 to 7 treats it
// as the rules below say rather than trusting it.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class AssetCategory : std::int32_t
{
    pedal = 0,
    ampCabCombo = 1,
    amp = 2,
    cab = 3,
    outboard = 4,
    space = 5,
    experimental = 6,
    other = 7
};

// [any thread] Whether the value is one of the eight categories.
bool isKnownCategory (AssetCategory category);

// [any thread] The stored word ("pedal", "amp-cab-combo", ...); "amp" outside 0 to 7.
juce::String assetCategoryCode (AssetCategory category);

// [any thread] The name the browser shows ("Amp & Cab"); empty outside 0 to 7.
juce::String categoryDisplayName (AssetCategory category);

// [any thread] The library sub-folder of the category ("Amp + Cab Combos"); empty outside 0 to 7.
juce::String categoryFolderName (AssetCategory category);

// [any thread] The category of a stored word, compared exactly; every other text
// (including "amp" and the empty text) is amp.
AssetCategory assetCategoryFromCode (const juce::String& code);

} // namespace Karvo::Pelorin::Tone3000
