#pragma once

// Follows the detected note from one analysis to the next and decides whether it is
// stable (the same note, moving by no more than 4 cents, for a third analysis in a row)
// and in tune (stable and within 2 cents for at least 250 ms). Any analysis that breaks
// the run starts it again; an analysis with no pitch resets the tracker.

namespace Karvo::Tuner
{

class NoteTracker
{
public:
    static constexpr double stableCentsStep = 4.0;
    static constexpr double inTuneCents = 2.0;
    static constexpr double inTuneHoldMs = 250.0;

    struct Verdict
    {
        bool stable = false;
        bool inTune = false;
    };

    // Takes one analysis with a pitch, made at nowMs on a monotonic millisecond clock.
    Verdict update (int midiNote, double cents, double nowMs) noexcept;

    // Forgets the previous analyses, as after silence or a deactivation.
    void reset() noexcept;

private:
    int lastNote = -1;
    int stableCount = 0;
    double lastCents = 0.0;
    double inTuneSince = -1.0;
};

} // namespace Karvo::Tuner
