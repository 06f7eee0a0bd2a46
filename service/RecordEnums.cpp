// The text forms of the small record enums.

#include "service/AssetKind.h"
#include "service/AuthState.h"
#include "service/ModelCollection.h"
#include "service/ModelDownloadState.h"

namespace Karvo::Pelorin::Tone3000
{

// Turns small enums into words and labels and reads words back, without ever failing: text that
// matches nothing gives a fallback value. The two readers differ in strictness. Format text is
// trimmed and lower-cased first, so " NAM " reads as nam, while collection words must match
// exactly, so "Created" reads as temporary.
AssetKind assetKindFromText (const juce::String& format)
{
    const auto word = format.trim().toLowerCase();

    if (word == "nam")
        return AssetKind::nam;

    if (word == "ir")
        return AssetKind::ir;

    return AssetKind::unknown;
}

juce::String downloadStateLabel (ModelDownloadState state)
{
    switch (state)
    {
        case ModelDownloadState::notDownloaded: return "Not Downloaded";
        case ModelDownloadState::downloaded: return "Downloaded";
        case ModelDownloadState::downloading: return "Downloading";
        case ModelDownloadState::loading: return "Loading";
        case ModelDownloadState::error: return "Error";
    }

    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a newly added state.
    return "Unknown";
}

// modelCollectionFromWord reads these words back, so a word changed here must change there too.
juce::String modelCollectionWord (ModelCollection collection)
{
    switch (collection)
    {
        case ModelCollection::temporary: return "temporary";
        case ModelCollection::favorites: return "favorites";
        case ModelCollection::created: return "created";
        case ModelCollection::manual: return "manual";
    }

    return "temporary";
}

ModelCollection modelCollectionFromWord (const juce::String& word)
{
    // The singular is accepted on reading only; modelCollectionWord writes it back as "favorites".
    if (word == "favorites" || word == "favorite")
        return ModelCollection::favorites;

    if (word == "created")
        return ModelCollection::created;

    if (word == "manual")
        return ModelCollection::manual;

    // "temporary" itself ends here, along with empty and unknown words.
    return ModelCollection::temporary;
}

juce::String authStateLabel (AuthState state)
{
    switch (state)
    {
        case AuthState::signedOut: return "Signed out";
        case AuthState::signingIn: return "Signing in";
        case AuthState::refreshing: return "Refreshing";
        case AuthState::signedIn: return "Signed in";
        case AuthState::authExpired: return "Auth expired";
        case AuthState::offline: return "Offline";
        case AuthState::serviceUnavailable: return "Service unavailable";
        case AuthState::error: return "Error";
    }

    return "Unknown";
}

} // namespace Karvo::Pelorin::Tone3000
