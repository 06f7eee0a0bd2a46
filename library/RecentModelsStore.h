#pragma once

// The tone packs whose models were loaded last, shared by every plug-in instance in every
// host process through one file ("recent-models.json"). Every operation reads the file
// afresh under one inter-process lock (named after the file's path) and, when it changes
// the list, writes it back before leaving the lock, so instances never lose each other's
// entries. The list holds at most 24 packs, newest first; a recorded pack is always
// strictly newer than every other, even when the clock went back.

#include "library/RecentPack.h"
#include "service/BrowserCategory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{

class LibraryStore;

class RecentModelsStore
{
public:
    static constexpr size_t maximumPacks = 24;

    // [message thread] The store of `recentsFile`; reads it once under the inter-process lock.
    explicit RecentModelsStore (juce::File recentsFile);

    // (inter-process lock held) Replaces `packs` with the file's valid packs, sorted and trimmed.
    void read();
    // Stable sort newest first, then drop the packs beyond the 24th.
    void sortAndTrim();
    // (inter-process lock held) Writes `packs` as they stand.
    void write() const;

    // [message thread] Under the inter-process lock: merges the model into its tone's pack,
    // makes that pack the newest, and writes the file. Nothing when the lock cannot be
    // entered.
    void recordModel (const Model& model, const Tone& tone);

    // [message thread] Under the inter-process lock: the valid packs resolved against the
    // library. A search text keeps the packs whose tone texts contain it (ignoring case); a
    // category other than all keeps the packs of that category; `architectureTwoOnly`
    // leaves out NAM models of other architectures.
    RecentToneList loadRecentPacks (LibraryStore& library, const juce::String& searchText, BrowserCategory category,
                                    bool architectureTwoOnly);

    // [message thread] Copies the cached browser copy's flags (favourite only when asked,
    // created, downloaded, saved), artwork and known models into `tone`.
    static void mergeFavoriteState (Tone& tone, const std::map<int, juce::Array<Tone>>& cachedToneLists,
                                    const std::map<std::int64_t, juce::Array<Model>>& modelsByTone, bool copyFavorite);

    // [message thread] Adds the models to the tone's entry without duplicates, re-sorted.
    static void appendModels (std::map<std::int64_t, juce::Array<Model>>& modelsByTone, std::int64_t toneId,
                              const juce::Array<Model>& models);

    // The name of the file's inter-process lock.
    juce::String lockName() const;

    juce::File file;
    std::vector<RecentPack> packs;
};

} // namespace Karvo::Pelorin::Tone3000
