/*
 * Feeds the tracker scripted analyses and checks both verdicts after each. A note becomes stable
 * on its third analysis in a row, and in tune once it has been stable and within two cents for 250
 * ms. The times are passed in as numbers, so no test waits.
 */
#include "tuner/NoteTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Karvo::Tuner::NoteTracker;

// The first three fields go into update; the last two are the verdict expected from that same
// call.
struct Step
{
    int midiNote;
    double cents;
    double timeMs;
    bool stable;
    bool inTune;
};

void play (const std::vector<Step>& steps)
{
    // Each script starts with a new tracker, so nothing carries over between tests.
    NoteTracker tracker;
    int index = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << "analysis " << index++);
        const auto verdict = tracker.update (step.midiNote, step.cents, step.timeMs);
        EXPECT_EQ (verdict.stable, step.stable);
        EXPECT_EQ (verdict.inTune, step.inTune);
    }
}

TEST (NoteTracker, thirdAnalysisOnANoteIsTheFirstStableOne)
{
    play ({
        { 40, 0.03, 0.0, false, false },
        { 40, 0.03, 16.0, false, false },
        { 40, 0.03, 32.0, true, false },
        { 40, 0.03, 48.0, true, false },
    });
}

TEST (NoteTracker, inTuneAfter250MsStableWithinTwoCents)
{
    // The hold starts at the first stable analysis, not at the first on the note: 281 - 32 is 249
    // ms, one short. A reading of exactly 2.0 cents still counts as in the band.
    play ({
        { 40, 1.5, 0.0, false, false },
        { 40, 1.5, 16.0, false, false },
        { 40, -1.9, 32.0, true, false }, // in tune since 32 ms
        { 40, 2.0, 200.0, true, false },
        { 40, 0.5, 281.0, true, false },
        { 40, 0.5, 282.0, true, true },  // 250 ms after 32 ms
        { 40, 0.5, 400.0, true, true },
    });
}

TEST (NoteTracker, leavingTheInTuneBandRestartsTheHold)
{
    // Leaving the band by 2.5 cents keeps the note stable and clears only the hold, so in tune
    // returns at 332 + 250 = 582 ms.
    play ({
        { 40, 0.0, 0.0, false, false },
        { 40, 0.0, 16.0, false, false },
        { 40, 0.0, 32.0, true, false },
        { 40, 0.0, 300.0, true, true },
        { 40, 2.5, 316.0, true, false }, // stable, but out of the band
        { 40, 0.0, 332.0, true, false }, // the hold starts again here
        { 40, 0.0, 581.0, true, false },
        { 40, 0.0, 582.0, true, true },
    });
}

TEST (NoteTracker, alternatingNotesNeverBecomeStable)
{
    // The note changes on each analysis, so no run gets past a length of one.
    std::vector<Step> steps;
    for (int i = 0; i < 12; ++i)
        steps.push_back ({ i % 2 == 0 ? 40 : 45, 0.0, 16.0 * i, false, false });

    play (steps);
}

TEST (NoteTracker, centsJumpOfMoreThanFourRestartsTheCount)
{
    // The analysis that breaks the run counts as the first of the next, so the one at 48 ms leads
    // to stable at 80 ms.
    play ({
        { 45, 0.0, 0.0, false, false },
        { 45, 4.0, 16.0, false, false }, // a step of exactly 4 cents keeps the run
        { 45, 0.0, 32.0, true, false },
        { 45, 4.1, 48.0, false, false }, // more than 4: the count starts again at 1
        { 45, 4.1, 64.0, false, false },
        { 45, 4.1, 80.0, true, false },
    });
}

TEST (NoteTracker, resetForgetsTheRun)
{
    NoteTracker tracker;
    tracker.update (40, 0.0, 0.0);
    tracker.update (40, 0.0, 16.0);
    EXPECT_TRUE (tracker.update (40, 0.0, 32.0).stable);

    tracker.reset();

    // Without the reset this would be the fourth analysis in a row and therefore stable.
    EXPECT_FALSE (tracker.update (40, 0.0, 48.0).stable);
    EXPECT_FALSE (tracker.update (40, 0.0, 64.0).stable);
    EXPECT_TRUE (tracker.update (40, 0.0, 80.0).stable);
}

} // namespace
