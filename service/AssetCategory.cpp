/*
 * Translates between category numbers and their stored, displayed and folder names through one
 * table, with a range check before each lookup by number.
 */
#include "service/AssetCategory.h"

#include <array>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

struct CategoryNames
{
    const char* code;
    const char* displayName;
    const char* folderName;
};

// The position is the enum's number, so the order must match AssetCategory: `cab` is 3 and reads
// the fourth row. A new category needs a row here and a larger array size.
constexpr std::array<CategoryNames, 8> names { {
    { "pedal", "Pedals", "Pedals" },
    { "amp-cab-combo", "Amp & Cab", "Amp + Cab Combos" },
    { "amp", "Amps", "Amps" },
    { "cab", "Cabs", "Cabs" },
    { "outboard", "Outboard Gear", "Outboard" },
    { "space", "Spaces", "Spaces" },
    { "experimental", "Experimental", "Experimental" },
    { "other", "Other", "Other" },
} };

} // namespace

bool isKnownCategory (AssetCategory category)
{
    // Compared as a signed number so that a negative value is refused before it is cast to an
    // index.
    const auto number = static_cast<int> (category);
    return number >= 0 && number < static_cast<int> (names.size());
}

juce::String assetCategoryCode (AssetCategory category)
{
    return isKnownCategory (category) ? names[static_cast<size_t> (category)].code : "amp";
}

juce::String categoryDisplayName (AssetCategory category)
{
    return isKnownCategory (category) ? names[static_cast<size_t> (category)].displayName : "";
}

juce::String categoryFolderName (AssetCategory category)
{
    return isKnownCategory (category) ? names[static_cast<size_t> (category)].folderName : "";
}

AssetCategory assetCategoryFromCode (const juce::String& code)
{
    // `amp` is skipped because the fallback below already returns it. Matching is case-sensitive,
    // so "Cab" ends as amp, not cab.
    for (size_t i = 0; i < names.size(); ++i)
        if (i != static_cast<size_t> (AssetCategory::amp) && code == names[i].code)
            return static_cast<AssetCategory> (i);

    return AssetCategory::amp;
}

} // namespace Karvo::Pelorin::Tone3000
