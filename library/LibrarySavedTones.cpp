/*
 * Answers the service side's questions about saved tones by asking the library store or the
 * recents store and reshaping the reply into SavedToneLists. It keeps no results, so each call
 * queries the stores again.
 */
#include "library/LibrarySavedTones.h"

namespace Karvo::Pelorin::Tone3000
{

LibrarySavedTones::LibrarySavedTones (LibraryStore& libraryToUse, RecentModelsStore& recentsToUse)
    : library (libraryToUse), recents (recentsToUse)
{
}

SavedToneLists LibrarySavedTones::collectLibraryTones (const juce::String& searchText, bool architecture2Only,
                                                       ModelCollection collection)
{
    // The service side asks for the temporary collection when it means all of them.
    const auto index = collection == ModelCollection::temporary ? library.collectLibraryTonesFor (searchText, architecture2Only)
                                                                : library.collectLibraryTones (searchText, architecture2Only, collection);
    SavedToneLists lists;
    lists.tonesByCategory = index.tonesByCategory;
    // Keys are cast one by one because the index's key type differs from the 64-bit one used in
    // the lists.
    for (const auto& [key, models] : index.modelsByTone)
        lists.modelsByTone[(std::int64_t) key] = models;
    return lists;
}

bool LibrarySavedTones::hasAssetsInCollection (ModelCollection collection)
{
    return library.hasAssetsInCollection (collection);
}

// The sign-in flag is left unnamed because it has no influence here: recent packs are the same
// either way.
SavedToneLists LibrarySavedTones::loadRecentPacks (const juce::String& searchText, bool architecture2Only, bool)
{
    const auto recent = recents.loadRecentPacks (library, searchText, BrowserCategory::all, architecture2Only);

    SavedToneLists lists;
    // The flat list is split by category; tones of one category keep their relative order.
    for (const auto& tone : recent.tones)
        lists.tonesByCategory[(int) tone.category].add (tone);
    lists.modelsByTone = recent.modelsByTone;
    return lists;
}

} // namespace Karvo::Pelorin::Tone3000
