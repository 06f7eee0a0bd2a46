/*
 * Compares each analysis with the one before it, counts the run of close matches and times how
 * long a stable note has stayed near zero cents.
 */
#include "tuner/NoteTracker.h"

#include <cmath>

namespace Karvo::Tuner
{

NoteTracker::Verdict NoteTracker::update (int midiNote, double cents, double nowMs) noexcept
{
    Verdict verdict;

    if (midiNote == lastNote && std::abs (cents - lastCents) <= stableCentsStep)
    {
        // Two earlier analyses on this note make this, the third, the first stable one.
        verdict.stable = stableCount >= 2;
        ++stableCount;
    }
    else
    {
        stableCount = 1;
    }

    // The step is measured from the previous analysis, not from the start of the run, so a slow
    // drift can stay stable.
    lastNote = midiNote;
    lastCents = cents;

    if (verdict.stable && std::abs (cents) <= inTuneCents)
    {
        // Negative means no hold is running; one begun at 1000 ms reports in tune from 1250 ms.
        if (inTuneSince < 0.0)
            inTuneSince = nowMs;

        verdict.inTune = nowMs - inTuneSince >= inTuneHoldMs;
    }
    else
    {
        inTuneSince = -1.0;
    }

    return verdict;
}

void NoteTracker::reset() noexcept
{
    lastNote = -1;
    stableCount = 0;
    lastCents = 0.0;
    inTuneSince = -1.0;
}

} // namespace Karvo::Tuner
