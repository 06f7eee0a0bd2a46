#pragma once

// The library as the Controller's service side asks for it: saved tones of a collection,
// whether a collection holds anything, and the recent packs, answered from the on-disk
// LibraryStore and the shared recent-models file.

#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "service/SavedToneLibrary.h"

namespace Karvo::Pelorin::Tone3000
{

class LibrarySavedTones : public SavedToneLibrary
{
public:
    // Both stores belong to the caller and must outlive this object.
    LibrarySavedTones (LibraryStore& library, RecentModelsStore& recents);

    SavedToneLists collectLibraryTones (const juce::String& searchText, bool architecture2Only, ModelCollection collection) override;
    bool hasAssetsInCollection (ModelCollection collection) override;
    SavedToneLists loadRecentPacks (const juce::String& searchText, bool architecture2Only, bool signedIn) override;

private:
    LibraryStore& library;
    RecentModelsStore& recents;
};

} // namespace Karvo::Pelorin::Tone3000
