/*
 * Tracks, per tone, the favourite state the user wants and the state the service confirmed.
 * noteWish numbers each wish and marks the tone as in flight; when the reply comes, newerWish
 * tells whether another request is due or settle may clear the mark. The applyTo overloads then
 * stamp the recorded state onto tones.
 */
#include "service/FavoriteRecords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

template <typename Map>
std::optional<bool> lookUp (const Map& map, std::int64_t toneId)
{
    if (const auto found = map.find (toneId); found != map.end())
        return found->second;
    return std::nullopt;
}

} // namespace

FavoriteRecords::Wish FavoriteRecords::noteWish (std::int64_t toneId, bool favorite)
{
    Wish wish;
    wish.revision = ++wishRevisions[toneId];
    pendingWishes[toneId] = favorite;
    wish.firstInFlight = syncsInFlight.insert (toneId).second;
    return wish;
}

std::optional<FavoriteRecords::Resend> FavoriteRecords::newerWish (std::int64_t toneId, int revision) const
{
    // With wishes 1 and 2 made while request 1 is out, reply 1 yields a resend carrying revision
    // 2, and reply 2 yields nothing.
    const auto current = wishRevisions.find (toneId);
    if (current == wishRevisions.end() || current->second == revision)
        return std::nullopt;

    return Resend { pendingWish (toneId).value_or (false), current->second };
}

void FavoriteRecords::settle (std::int64_t toneId, bool state)
{
    syncsInFlight.erase (toneId);
    pendingWishes.erase (toneId);
    settledStates[toneId] = state;
}

std::optional<bool> FavoriteRecords::recordedState (std::int64_t toneId) const
{
    // Tests whether a wish exists, not its value: a pending false still overrides a settled true.
    if (const auto pending = pendingWish (toneId))
        return pending;
    return settledState (toneId);
}

std::optional<bool> FavoriteRecords::pendingWish (std::int64_t toneId) const { return lookUp (pendingWishes, toneId); }
std::optional<bool> FavoriteRecords::settledState (std::int64_t toneId) const { return lookUp (settledStates, toneId); }

void FavoriteRecords::applyTo (Tone& tone) const
{
    if (tone.id <= 0)
        return;
    if (const auto recorded = recordedState (tone.id))
        tone.favorited = *recorded;
    tone.favoriteSyncInProgress = isSyncing (tone.id);
}

void FavoriteRecords::applyTo (std::map<int, juce::Array<Tone>>& lists) const
{
    for (auto& [key, list] : lists)
        for (auto& tone : list)
            applyTo (tone);
}

void FavoriteRecords::removeSettledUnfavorites (std::map<int, juce::Array<Tone>>& lists) const
{
    // Runs backwards because remove shifts later elements down. A tone with no settled state
    // stays, since an empty optional never equals false.
    for (auto& [key, list] : lists)
        for (int i = list.size(); --i >= 0;)
            if (settledState (list.getReference (i).id) == false)
                list.remove (i);
}

} // namespace Karvo::Pelorin::Tone3000
