// The browser's lists from what lies on disk: the library's saved tones for the current
// source and category, the recent models, the library flags, and the queue of tones whose
// descriptions must be fetched because the library knows only their id.

#include "service/Controller.h"

#include "service/FavoriteRecords.h"
#include "service/MetadataRefreshQueue.h"
#include "service/ModelLists.h"
#include "service/SavedToneLibrary.h"
#include "service/ServiceEndpoints.h"
#include "service/ToneFilters.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// A tone counts as bare when every descriptive field here is empty and both counters are zero; one
// filled field is enough to leave it alone. Manual tones and ids below 1 never count, since
// queueMetadataRefresh turns such ids away anyway.
bool lacksMetadata (const Tone& tone)
{
    return ! tone.manual && tone.id >= 1 && tone.userName.isEmpty() && tone.description.isEmpty() && tone.imageUrl.isEmpty()
        && tone.userAvatarUrl.isEmpty() && tone.makes.isEmpty() && tone.tags.isEmpty() && tone.downloadsCount == 0
        && tone.favoritesCount == 0;
}

// The cast does no range check, so callers pass the group numbers 0 to 7 that they loop over.
bool passesCategory (int categoryNumber, BrowserCategory selected)
{
    return selected == BrowserCategory::all || browserCategoryFor (static_cast<AssetCategory> (categoryNumber)) == selected;
}

// The reference points into `lists` when the tone is found, so it must not outlive them.
const juce::Array<Model>& modelsOf (const SavedToneLists& lists, std::int64_t toneId)
{
    // Static, so that the reference returned for an unknown tone stays valid after the call.
    static const juce::Array<Model> none;
    const auto found = lists.modelsByTone.find (toneId);
    return found != lists.modelsByTone.end() ? found->second : none;
}

// The group a tone is filed under and the tone's own category must both match the selection,
// because the two can differ. With `all` selected both tests pass and only the visibility for the
// source and sign-in state decides.
bool tonePasses (const Tone& tone, int group, const SavedToneLists& lists, BrowserSource source, AuthState authState, BrowserCategory category)
{
    const auto& models = modelsOf (lists, tone.id);
    return passesCategory (group, category) && isToneVisibleForSource (tone, models.begin(), models.size(), source, authState)
        && (category == BrowserCategory::all || browserCategoryFor (tone.category) == category);
}

} // namespace

// Call with the lock held: it reads and rewrites viewState throughout. The signed-in flag is set
// first because the later steps read it.
void Controller::applyLibraryAvailabilityFlags()
{
    viewState.signedIn = viewState.authState == AuthState::signedIn;
    viewState.hasFavorites = library->hasAssetsInCollection (ModelCollection::favorites);
    viewState.hasCreated = library->hasAssetsInCollection (ModelCollection::created);
    viewState.hasSavedTones = viewState.hasFavorites || viewState.hasCreated;

    if (! viewState.signedIn && viewState.source == BrowserSource::browse)
        viewState.clearResults();

    switch (viewState.source)
    {
        case BrowserSource::browse: viewState.sourceAvailable = viewState.signedIn; break;
        case BrowserSource::favorites:
        case BrowserSource::created:
        case BrowserSource::recent: viewState.sourceAvailable = true; break;
        case BrowserSource::local:
        default: viewState.sourceAvailable = false; break;
    }
}

// The library is read from a snapshot of the selections and outside the lock, which is taken only
// to put the result in place. The change is published once the lock is released.
void Controller::reloadRecentModels (const juce::String& statusText)
{
    const auto copy = getViewState();
    const auto recent = library->loadRecentPacks (copy.searchText, copy.a2ModelsOnly, copy.authState == AuthState::signedIn);
    {
        const juce::ScopedLock guard (lock);
        applySavedToneLists (recent, statusText);
    }
    publishStateChange();
}

// [message thread] (lock held) Replaces the lists, models and visible tones with `lists` as
// the source and category show them, with the library flags, favourite changes and slot flags
// applied.
void Controller::applySavedToneLists (const SavedToneLists& lists, const juce::String& statusText)
{
    viewState.toneListsByCategory.clear();
    viewState.modelsByTone = lists.modelsByTone;
    // Runs before the lists are filled because it may clear the results, when the browse source is
    // selected without a sign-in.
    applyLibraryAvailabilityFlags();

    // Filtered with the live selections, which may have changed since the caller read them.
    for (int group = 0; group <= 7; ++group)
    {
        if (! passesCategory (group, viewState.category))
            continue;

        // Indexing creates the entry, so a wanted group without saved tones ends up as an empty
        // list rather than a missing one.
        auto& target = viewState.toneListsByCategory[group];

        if (const auto found = lists.tonesByCategory.find (group); found != lists.tonesByCategory.end())
            for (const auto& tone : found->second)
                if (tonePasses (tone, group, lists, viewState.source, viewState.authState, viewState.category))
                    target.add (tone);
    }

    // Pending favourite changes go into the lists per category first, because the visible tones
    // are built from those lists just below.
    favoriteRecords->applyTo (viewState.toneListsByCategory);
    syncFavoriteToneLists();
    viewState.tones = tonesForBrowserCategory (viewState.toneListsByCategory, viewState.category);
    refreshSlotFileFlags();
    viewState.loading = false;
    viewState.loadingMore = false;
    viewState.hasMorePages = false;
    viewState.statusMessage = statusText;
    viewState.canRetry = false;
}

void Controller::refreshLibraryTones (const juce::String& statusText)
{
    const auto copy = getViewState();
    // Any source other than favorites or created, recent included, reads the temporary collection.
    const auto collection = copy.source == BrowserSource::favorites ? ModelCollection::favorites
                          : copy.source == BrowserSource::created   ? ModelCollection::created
                                                                    : ModelCollection::temporary;
    const auto index = library->collectLibraryTones (copy.searchText, copy.a2ModelsOnly, collection);

    juce::Array<Tone> needingMetadata;

    // Uses the same test as the visible lists but with the snapshot's selections, so tones hidden
    // by the category or source are not fetched.
    for (int group = 0; group <= 7; ++group)
        if (const auto found = index.tonesByCategory.find (group); found != index.tonesByCategory.end())
            for (const auto& tone : found->second)
                if (tonePasses (tone, group, index, copy.source, copy.authState, copy.category) && lacksMetadata (tone))
                    needingMetadata.add (tone);

    {
        const juce::ScopedLock guard (lock);
        applySavedToneLists (index, statusText);
    }
    publishStateChange();

    // Waits until the lock is released and the lists are published; queueMetadataRefresh takes the
    // lock for each tone itself.
    for (const auto& tone : needingMetadata)
        queueMetadataRefresh (tone);
}

// Call with the lock held. The loaded files are unpacked in the order pedal, amp, cab, and both
// model maps are marked against them, so the browser's lists and the slots' pack lists agree on
// what is loaded.
void Controller::refreshSlotFileFlags()
{
    const auto& [pedalFile, ampFile, cabFile] = loadedSlotFiles;

    for (auto* lists : { &viewState.modelsByTone, &loadedPackModelsByTone })
        for (auto& [toneId, models] : *lists)
            refreshLocalFileFlags (models.begin(), models.size(), pedalFile, ampFile, cabFile);
}

void Controller::queueMetadataRefresh (Tone tone)
{
    if (tone.id < 1)
        return;

    {
        const juce::ScopedLock guard (lock);

        // The tone is moved into the queue only when signed in, as the sign-in test comes first.
        // When `add` declines it, no request is submitted.
        if (viewState.authState != AuthState::signedIn || ! metadataRefreshes->add (std::move (tone)))
            return;
    }

    submitMetadataRefresh();
}

} // namespace Karvo::Pelorin::Tone3000
