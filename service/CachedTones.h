#pragma once

// The tones the current source has listed, as the view state caches them: one list per
// asset category (by category number, walked in that order) and the models known per
// tone. A tone may stand in several lists, or twice in one; every walk here visits its
// copies list by list in category order and, inside a list, in list order, so "the first
// copy" and "the last copy" mean the same everywhere.
//
// A view: the lists and the models are the owner's (the view state's fields), taken by
// reference, with no lock of its own. The controller uses it under its lock; a copy of the
// view state can be walked through a view of its own.

#include "service/Model.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{

class CachedTones
{
public:
    using ToneLists = std::map<int, juce::Array<Tone>>;
    using ModelLists = std::map<std::int64_t, juce::Array<Model>>;

    // Where one copy stands: its list's category number and its index in that list.
    struct Place
    {
        int list = 0;
        int index = 0;
    };

    CachedTones (ToneLists& toneLists, ModelLists& modelsByTone) : lists (toneLists), models (modelsByTone) {}

    // Every copy of the tone.
    template <typename Fn>
    void forEach (std::int64_t toneId, Fn&& fn)
    {
        forEachCopy (lists, toneId, fn);
    }

    template <typename Fn>
    void forEach (std::int64_t toneId, Fn&& fn) const
    {
        forEachCopy (std::as_const (lists), toneId, fn);
    }

    // The first copy of the tone in each list that holds it.
    template <typename Fn>
    void forFirstInEachList (std::int64_t toneId, Fn&& fn) const
    {
        for (const auto& [key, list] : lists)
            for (const auto& tone : list)
                if (tone.id == toneId)
                {
                    fn (tone);
                    break;
                }
    }

    // Every listed tone.
    template <typename Fn>
    void forEachTone (Fn&& fn)
    {
        for (auto& [key, list] : lists)
            for (auto& tone : list)
                fn (tone);
    }

    // Every model known for every listed copy, with its tone (a tone listed twice has its
    // models visited twice).
    template <typename Fn>
    void forEachListedModel (Fn&& fn) const
    {
        for (const auto& [key, list] : lists)
            for (const auto& tone : list)
                if (const auto found = models.find (tone.id); found != models.end())
                    for (const auto& model : found->second)
                        fn (tone, model);
    }

    // The first copy of the tone; null when none is listed.
    const Tone* find (std::int64_t toneId) const;

    // Where each listed tone's copies stand, by tone id: a join that stays linear however
    // long the lists are. Adding to a list keeps every place found before valid.
    std::map<std::int64_t, std::vector<Place>> placesById() const;
    Tone& at (Place place);

    // Appends the tone to the list of category number `list` (made when missing).
    Place add (int list, const Tone& tone);

    // Removes every copy of the tone; whether there was any.
    bool remove (std::int64_t toneId);

    // Every copy of the tone replaced by `tone`, listed once, under its own category.
    void replace (const Tone& tone);

    // The models known for the tone; null when it has no entry.
    const juce::Array<Model>* modelsOf (std::int64_t toneId) const;

private:
    template <typename Lists, typename Fn>
    static void forEachCopy (Lists& toneLists, std::int64_t toneId, Fn& fn)
    {
        for (auto& [key, list] : toneLists)
            for (auto& tone : list)
                if (tone.id == toneId)
                    fn (tone);
    }

    ToneLists& lists;
    ModelLists& models;
};

} // namespace Karvo::Pelorin::Tone3000
