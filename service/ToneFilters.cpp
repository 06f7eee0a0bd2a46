/*
 * Decides what a browser view lists, with free functions that share no state. A list is narrowed
 * or marked for its source, picked by category and matched against the search text, and a tone may
 * be hidden while signed out. That last decision asks toneHasSavedModels, which in turn asks
 * isModelOnDisk about the models passed in. The functions that build lists return copies, so a
 * mark set here does not reach the caller's records.
 */
#include "service/ToneFilters.h"

namespace Karvo::Pelorin::Tone3000
{

juce::Array<Tone> filterTonesForSource (const Tone* tones, int count, BrowserSource source, const juce::String& signedInUserName)
{
    juce::Array<Tone> result;

    for (int i = 0; i < count; ++i)
    {
        auto tone = tones[i];

        if (source == BrowserSource::favorites)
        {
            tone.favorited = true;
        }
        else if (source == BrowserSource::created)
        {
            // Names decide only when both are known, and then they overrule the tone's own mark:
            // with "ann" signed in, a tone by "bob" is dropped even if its created flag is set.
            const auto namesKnown = signedInUserName.isNotEmpty() && tone.userName.isNotEmpty();
            const auto keep = namesKnown ? signedInUserName == tone.userName : tone.created;

            if (! keep)
                continue;

            tone.created = true;
        }

        result.add (std::move (tone));
    }

    return result;
}

juce::Array<Tone> tonesForBrowserCategory (const std::map<int, juce::Array<Tone>>& lists, BrowserCategory category)
{
    juce::Array<Tone> result;

    if (category == BrowserCategory::all)
    {
        // Key 7 is reached only here, as the numbers 1 to 7 below lead to keys 0 to 6. A missing
        // key adds nothing.
        for (int key = 0; key <= 7; ++key)
            if (const auto found = lists.find (key); found != lists.end())
                result.addArray (found->second);

        return result;
    }

    const auto number = static_cast<int> (category);
    const auto key = number >= 1 && number <= 7 ? number - 1 : static_cast<int> (AssetCategory::amp);

    if (number < 1 || number > 7)
        return result;

    if (const auto found = lists.find (key); found != lists.end())
        for (const auto& tone : found->second)
            if (browserCategoryFor (tone.category) == category)
                result.add (tone);

    return result;
}

bool toneMatchesSearchText (const Tone& tone, juce::String text)
{
    text = text.trim().toLowerCase();

    if (text.isEmpty())
        return true;

    const auto contains = [&text] (const juce::String& field) { return field.toLowerCase().contains (text); };

    if (contains (tone.title) || contains (tone.description) || contains (tone.userName) || contains (tone.gear)
        || contains (tone.format) || contains (categoryDisplayName (tone.category)))
        return true;

    for (const auto& make : tone.makes)
        if (contains (make))
            return true;

    for (const auto& tag : tone.tags)
        if (contains (tag))
            return true;

    return false;
}

bool isModelOnDisk (const Model& model)
{
    // A loading model counts without a look at the file system; the file is checked only for the
    // remaining states.
    return model.downloadState == ModelDownloadState::downloaded || model.downloadState == ModelDownloadState::loading
        || (model.localFilePath != juce::File() && model.localFilePath.existsAsFile());
}

bool toneHasSavedModels (const Tone& tone, const Model* models, int count)
{
    if (tone.hasSavedModels)
        return true;

    // For a favourite, one model on disk is enough, whatever its collection. For other tones, that
    // model must also belong to the favourites collection.
    if (tone.favorited)
    {
        if (tone.hasDownloadedModels)
            return true;

        for (int i = 0; i < count; ++i)
            if (isModelOnDisk (models[i]))
                return true;

        return false;
    }

    for (int i = 0; i < count; ++i)
        if (isModelOnDisk (models[i]) && models[i].collection == ModelCollection::favorites)
            return true;

    return false;
}

bool isToneVisibleForSource (const Tone& tone, const Model* models, int count, BrowserSource source, AuthState authState)
{
    // Every state other than signedIn counts as signed out.
    return source != BrowserSource::favorites || authState == AuthState::signedIn || toneHasSavedModels (tone, models, count);
}

} // namespace Karvo::Pelorin::Tone3000
