/*
 * Searches and edits the cached tone lists in place, through references to the owner's maps.
 * Pointers and places handed out refer into those maps, so they hold only until a list is changed
 * in a way that moves its tones.
 */
#include "service/CachedTones.h"

namespace Karvo::Pelorin::Tone3000
{

const Tone* CachedTones::find (std::int64_t toneId) const
{
    for (const auto& [key, list] : lists)
        for (const auto& tone : list)
            if (tone.id == toneId)
                return &tone;
    return nullptr;
}

std::map<std::int64_t, std::vector<CachedTones::Place>> CachedTones::placesById() const
{
    std::map<std::int64_t, std::vector<Place>> places;
    for (const auto& [key, list] : lists)
        for (int i = 0; i < list.size(); ++i)
            places[list.getReference (i).id].push_back ({ key, i });
    return places;
}

Tone& CachedTones::at (Place place)
{
    // Throws std::out_of_range when the list does not exist, whereas operator[] would create it.
    return lists.at (place.list).getReference (place.index);
}

CachedTones::Place CachedTones::add (int list, const Tone& tone)
{
    auto& target = lists[list];
    target.add (tone);
    return { list, target.size() - 1 };
}

bool CachedTones::remove (std::int64_t toneId)
{
    bool removed = false;
    // Walks backwards, so a removal shifts only tones already checked.
    for (auto& [key, list] : lists)
        for (int i = list.size(); --i >= 0;)
            if (list.getReference (i).id == toneId)
            {
                list.remove (i);
                removed = true;
            }
    return removed;
}

void CachedTones::replace (const Tone& tone)
{
    // Removes before adding, so `tone` must not refer to an entry of these lists.
    remove (tone.id);
    add ((int) tone.category, tone);
}

const juce::Array<Model>* CachedTones::modelsOf (std::int64_t toneId) const
{
    const auto found = models.find (toneId);
    return found != models.end() ? &found->second : nullptr;
}

} // namespace Karvo::Pelorin::Tone3000
