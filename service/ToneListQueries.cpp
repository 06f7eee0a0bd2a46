// Tone list addresses, gear filters and search texts.

#include "service/ToneListQueries.h"

#include "service/ServiceEndpoints.h"

namespace Karvo::Pelorin::Tone3000
{

juce::URL buildUserToneListUrl (BrowserSource source, int page, int pageSize)
{
    // Any source other than favorites gets the created list. A page of 0 or -3 is sent as 1, while
    // the page size goes out unchanged.
    return tone3000ApiUrl (source == BrowserSource::favorites ? "/tones/favorited" : "/tones/created")
        .withParameter ("page", juce::String (juce::jmax (1, page)))
        .withParameter ("page_size", juce::String (pageSize));
}

GearQuery gearsParameterForCategory (int& extendedCategories, BrowserCategory category)
{
    // Browser numbers run one ahead of the asset categories: number 3 leads to the asset category
    // of value 2.
    const auto index = (int) category;

    if (extendedCategories == 1)
    {
        if (index >= 1 && index <= 7)
            return gearListForCategory ((AssetCategory) (index - 1));
        return { AssetCategory::amp, {}, "2" };
    }

    // The search knows only the four categories the rig loads; the others search all.
    if (index >= 1 && index <= 4)
        return gearListForCategory ((AssetCategory) (index - 1));
    return defaultGearList();
}

void addTrimmedIfNotEmpty (juce::StringArray& list, const juce::String& text)
{
    // Text made of blanks alone counts as empty and adds no entry.
    if (const auto trimmed = text.trim(); trimmed.isNotEmpty())
        list.add (trimmed);
}

juce::String buildToneSearchText (const Tone& tone, const Model& model)
{
    juce::StringArray words;
    for (const auto* text : { &tone.title, &tone.description, &tone.userName, &tone.gear, &tone.format })
        addTrimmedIfNotEmpty (words, *text);
    addTrimmedIfNotEmpty (words, categoryDisplayName (tone.category));
    for (const auto* text : { &model.name, &model.size, &model.architectureVersion })
        addTrimmedIfNotEmpty (words, *text);
    // Makes and tags go in as they stand, without the trimming and the empty check above.
    words.addArray (tone.makes);
    words.addArray (tone.tags);
    return words.joinIntoString (" ");
}

bool isHttpsUrl (const juce::String& text)
{
    const auto trimmed = text.trim();
    // An "@" is refused in any position, in the path as well as before the host name.
    return trimmed.startsWithIgnoreCase ("https://") && ! trimmed.containsChar ('@');
}

} // namespace Karvo::Pelorin::Tone3000
