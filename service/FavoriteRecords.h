#pragma once

// What the controller records of favourites besides the tones themselves: the user's
// latest wish per tone while the service has not confirmed it, the tones whose request is
// out (one per tone; wishes made meanwhile are coalesced and the latest is sent when the
// reply comes), and the state the service settled or the recent walk learned.
//
// The recorded state of a tone is its pending wish, else its settled state. The records
// have no lock of their own: the controller reads and writes them under its lock.

#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace Karvo::Pelorin::Tone3000
{

class FavoriteRecords
{
public:
    struct Wish
    {
        int revision = 0;            // the wish's number for its tone; a reply of an older one is stale
        bool firstInFlight = false;  // no request for the tone was out: send this one now
    };

    struct Resend
    {
        bool favorite = false;
        int revision = 0;
    };

    // The user's wish for the tone.
    Wish noteWish (std::int64_t toneId, bool favorite);

    // For the reply of the wish `revision`: the latest wish to send instead when a newer
    // one was made since, else nothing (the reply settles the tone).
    std::optional<Resend> newerWish (std::int64_t toneId, int revision) const;

    // The tone's request ended in `state`: no wish is pending, nothing is out, and the
    // state is settled.
    void settle (std::int64_t toneId, bool state);

    // The service no longer has the tone: it shows as no favourite until told otherwise.
    void noteGone (std::int64_t toneId) { pendingWishes[toneId] = false; }

    // What the recent walk learned from the service's favourite list.
    void learn (std::int64_t toneId, bool favorited) { settledStates[toneId] = favorited; }

    std::optional<bool> recordedState (std::int64_t toneId) const;
    std::optional<bool> pendingWish (std::int64_t toneId) const;
    std::optional<bool> settledState (std::int64_t toneId) const;
    bool isSyncing (std::int64_t toneId) const { return syncsInFlight.count (toneId) != 0; }

    // The tone's star and sync mark as recorded (a service tone only; a recorded state
    // replaces the tone's own).
    void applyTo (Tone& tone) const;
    void applyTo (std::map<int, juce::Array<Tone>>& lists) const;

    // Removes the tones the service settled as no favourite (for the favourites source).
    void removeSettledUnfavorites (std::map<int, juce::Array<Tone>>& lists) const;

private:
    std::map<std::int64_t, int> wishRevisions;
    std::map<std::int64_t, bool> pendingWishes;
    std::set<std::int64_t> syncsInFlight;
    std::map<std::int64_t, bool> settledStates; // settled by a favourite reply or learned by the recent walk
};

} // namespace Karvo::Pelorin::Tone3000
