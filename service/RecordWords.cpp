/*
 * Reduces the service's gear, format, size and architecture texts to fixed words and categories,
 * and builds search filters from categories. The readers clean up their own copies, so callers may
 * pass raw text. Category lookup has a strict table and a wider one, and assetCategoryFromGear
 * chooses between them. Nothing here keeps state.
 */
#include "service/RecordWords.h"

#include "service/AssetKind.h"

namespace Karvo::Pelorin::Tone3000
{

juce::String normalizeFormat (AssetCategory category, juce::String format)
{
    format = format.trim().toLowerCase();

    // Only an empty format is filled in; an unknown word such as "wav" is returned as it is.
    if (format.isEmpty() && (category == AssetCategory::ampCabCombo || category == AssetCategory::amp))
        return "nam";

    return format;
}

juce::String sizeLabelFromText (juce::String size)
{
    size = size.trim().toLowerCase();
    return size == "full" ? juce::String ("standard") : size;
}

juce::String normalizeArchitecture (juce::String text)
{
    text = text.trim();

    // Exactly one letter goes, whatever follows it: "a1-lite" becomes "1-lite" and then, cut at
    // the "-", "1".
    if (text.startsWithChar ('a') || text.startsWithChar ('A'))
        text = text.substring (1);

    const auto cut = text.indexOfAnyOf (" -_/");

    // No separator gives -1, and one in first place gives 0; both leave the text whole. So "A-2"
    // becomes "-2", which does not count as architecture two.
    if (cut >= 1)
        text = text.substring (0, cut);

    return text.trim().toLowerCase();
}

bool isArchitectureTwo (const juce::String& text)
{
    return normalizeArchitecture (text) == "2";
}

bool isArchitectureTwoText (const juce::String& text)
{
    return isArchitectureTwo (text);
}

std::optional<AssetCategory> assetCategoryFromText (const juce::String& gearText, const juce::String& formatText)
{
    const auto gear = gearText.trim().toLowerCase();
    const auto format = formatText.trim().toLowerCase();

    if (format == "nam")
    {
        if (gear == "amp-cab" || gear == "full-rig") return AssetCategory::ampCabCombo;
        if (gear == "pedal") return AssetCategory::pedal;
        if (gear == "amp") return AssetCategory::amp;
        if (gear == "cab") return AssetCategory::cab;
        return std::nullopt;
    }

    if (format == "ir")
    {
        if (gear == "pedal") return AssetCategory::pedal;
        if (gear == "cab") return AssetCategory::cab;
    }

    // Reached by an unknown format and by IR gear outside the two words above, such as "amp" with
    // "ir".
    return std::nullopt;
}

std::optional<AssetCategory> assetCategoryFromGear (const juce::String& gearText, const juce::String& format, bool allCategories)
{
    if (! allCategories)
        return assetCategoryFromText (gearText, format);

    // The gear table below ends in other and so accepts any word, which leaves this format check
    // as the only way to refuse. The format no longer limits the gear: "amp" with "ir" gives amp
    // here, but nothing in the strict table.
    if (assetKindFromText (format) == AssetKind::unknown)
        return std::nullopt;

    const auto gear = gearText.trim().toLowerCase();

    if (gear == "pedal") return AssetCategory::pedal;
    if (gear == "amp-cab" || gear == "full-rig") return AssetCategory::ampCabCombo;
    if (gear == "amp") return AssetCategory::amp;
    if (gear == "cab") return AssetCategory::cab;
    if (gear == "outboard") return AssetCategory::outboard;
    if (gear == "space") return AssetCategory::space;
    if (gear == "experimental") return AssetCategory::experimental;
    return AssetCategory::other;
}

GearQuery gearListForCategory (AssetCategory category)
{
    GearQuery query { category, {}, "2" };

    switch (category)
    {
        case AssetCategory::pedal: query.gears = "pedal"; break;
        case AssetCategory::ampCabCombo: query.gears = "amp-cab"; break;
        case AssetCategory::amp: query.gears = "amp"; break;
        case AssetCategory::cab: query.gears = "cab"; break;
        case AssetCategory::outboard: query.gears = "outboard"; break;
        case AssetCategory::space: query.gears = "space"; break;
        case AssetCategory::experimental: query.gears = "experimental"; break;
        // The gear list stays empty, while category and architecture are still filled in.
        case AssetCategory::other: break;
    }

    return query;
}

GearQuery defaultGearList()
{
    // The "_" separates four codes, and the hyphen belongs to "amp-cab". The category says amp
    // although the gears reach beyond it.
    return { AssetCategory::amp, "amp-cab_amp_cab_pedal", "2" };
}

} // namespace Karvo::Pelorin::Tone3000
