#pragma once

// What the Controller asks of the on-disk model library and the recent-models file: the
// saved tones of a collection, whether a collection holds anything, and the recent packs.
// The library code answers through an implementation of this; until one is given, the
// Controller answers from an empty library.

#include "service/Model.h"
#include "service/ModelCollection.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Karvo::Pelorin::Tone3000
{

// Tones grouped by category number, with the models of each tone by tone id.
struct SavedToneLists
{
    std::map<int, juce::Array<Tone>> tonesByCategory;
    std::map<std::int64_t, juce::Array<Model>> modelsByTone;
};

class SavedToneLibrary
{
public:
    virtual ~SavedToneLibrary() = default;

    // [message thread] The saved tones of `collection` (temporary meaning all collections)
    // whose texts contain the search text; NAM files of another architecture than 2 left
    // out with `architecture2Only`. Never fails: an unreadable library gives nothing.
    virtual SavedToneLists collectLibraryTones (const juce::String& searchText, bool architecture2Only, ModelCollection collection) = 0;

    // [message thread] Whether the collection holds at least one usable asset.
    virtual bool hasAssetsInCollection (ModelCollection collection) = 0;

    // [message thread] The recent packs resolved against the library. Never fails.
    virtual SavedToneLists loadRecentPacks (const juce::String& searchText, bool architecture2Only, bool signedIn) = 0;

    // A library with nothing in it.
    static std::unique_ptr<SavedToneLibrary> makeEmpty();
};

} // namespace Karvo::Pelorin::Tone3000
