#pragma once

// The service's words are loose: formats and sizes come in any case with blanks around,
// architectures as "A2", "a1-lite" or "2", gear in two vocabularies. These helpers turn
// them into the forms the rest of the program compares, and decide which category a file
// of given gear and format loads as.

#include "service/AssetCategory.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Karvo::Pelorin::Tone3000
{

// The filter of a tone search for one category: one gear code or several joined by "_",
// and the architecture asked for ("2" in every query the program makes).
struct GearQuery
{
    AssetCategory category = AssetCategory::amp;
    juce::String gears;
    juce::String architecture;
};

// [any thread] The format trimmed and lower-cased; when that is empty, "nam" for
// amp-cab-combo and amp (which hold only NAM models) and empty for every other category.
juce::String normalizeFormat (AssetCategory category, juce::String format);

// [any thread] Trimmed and lower-cased, "full" read as "standard".
juce::String sizeLabelFromText (juce::String size);

// [any thread] The short architecture: a leading "a"/"A" dropped, cut at the first
// blank, "-", "_" or "/" after the first character, trimmed and lower-cased ("A2" -> "2").
juce::String normalizeArchitecture (juce::String text);

// [any thread] Whether the architecture normalises to "2".
bool isArchitectureTwo (const juce::String& text);
bool isArchitectureTwoText (const juce::String& text);

// [any thread] The slot category of a file of this gear and format, or none when the
// pair names nothing loadable (NAM: amp-cab, full-rig, pedal, amp, cab; IR: pedal, cab).
std::optional<AssetCategory> assetCategoryFromText (const juce::String& gear, const juce::String& format);

// [any thread] assetCategoryFromText, or with `allCategories` every gear word of a known
// kind: the outboard, space and experimental gear too, and other for any other word.
std::optional<AssetCategory> assetCategoryFromGear (const juce::String& gear, const juce::String& format, bool allCategories);

// [any thread] The search filter of one category; other has no gear word.
GearQuery gearListForCategory (AssetCategory category);

// [any thread] The search filter of the "all" category.
GearQuery defaultGearList();

} // namespace Karvo::Pelorin::Tone3000
