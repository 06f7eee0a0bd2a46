// The favourite records alone: coalesced wishes, what settles a tone, and the star each
// tone shows from them.

#include "service/FavoriteRecords.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Checks how wishes, replies and settled states combine into the star a tone shows. Each wish gets
// a revision, and only the first one in flight asks for a request; when its reply comes, the
// revision shows whether a later wish must still be sent. Settling a tone ends its syncing and
// keeps the final state. The recorded state is then written into the tone lists, from which
// settled unfavorites can be removed.
TEST (FavoriteRecordsTest, wishesMadeWhileARequestIsOutAreCoalescedIntoTheLatest)
{
    FavoriteRecords records;
    const auto first = records.noteWish (7, true);
    EXPECT_TRUE (first.firstInFlight);
    EXPECT_TRUE (records.isSyncing (7));

    const auto second = records.noteWish (7, false);
    const auto third = records.noteWish (7, true);
    EXPECT_FALSE (second.firstInFlight);
    EXPECT_FALSE (third.firstInFlight);

    // The first reply is stale: the latest wish is sent in its place, and its reply settles.
    const auto resend = records.newerWish (7, first.revision);
    // Staleness goes by revision, not by value: the first and third wishes both say true, yet the
    // third is sent. The second wish, false, is skipped altogether.
    ASSERT_TRUE (resend.has_value());
    EXPECT_TRUE (resend->favorite);
    EXPECT_EQ (resend->revision, third.revision);
    EXPECT_FALSE (records.newerWish (7, third.revision).has_value());

    records.settle (7, true);
    EXPECT_FALSE (records.isSyncing (7));
    EXPECT_FALSE (records.pendingWish (7).has_value());
    EXPECT_EQ (records.settledState (7), true);

    // A tone of its own: nothing of tone 7 reaches it.
    EXPECT_TRUE (records.noteWish (8, false).firstInFlight);
    // Tone 9 has no wish, so there is nothing to send, whatever revision is asked about.
    EXPECT_FALSE (records.newerWish (9, 1).has_value());
}

TEST (FavoriteRecordsTest, aPendingWishOutranksTheSettledState)
{
    struct Case
    {
        const char* name;
        std::optional<bool> settled;
        std::optional<bool> wish;
        bool gone;
        // No value means that nothing is known, which differs from a recorded false: only a
        // recorded state may replace a tone's own star.
        std::optional<bool> recorded;
    };

    const Case cases[] = {
        { "nothing recorded", std::nullopt, std::nullopt, false, std::nullopt },
        { "settled only", false, std::nullopt, false, false },
        { "wish over settled", false, true, false, true },
        { "gone from the service", true, std::nullopt, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FavoriteRecords records;
        if (c.settled.has_value())
            records.learn (3, *c.settled);
        if (c.wish.has_value())
            records.noteWish (3, *c.wish);
        // Runs after learn, so the last row shows a settled true turning to false once the tone is
        // gone.
        if (c.gone)
            records.noteGone (3);
        EXPECT_EQ (records.recordedState (3), c.recorded);
    }
}

TEST (FavoriteRecordsTest, tonesShowTheRecordedStarAndTheFavoritesListDropsSettledUnfavorites)
{
    FavoriteRecords records;
    records.noteWish (1, true);
    records.learn (2, false);
    records.learn (3, true);

    const auto tone = [] (std::int64_t id, bool favorited)
    {
        Tone t;
        t.id = id;
        t.favorited = favorited;
        return t;
    };

    std::map<int, juce::Array<Tone>> lists;
    // Tones 1 to 3 carry the opposite of their recorded star, so each of them has to change.
    lists[0] = { tone (1, false), tone (2, true), tone (3, false), tone (4, true), tone (0, true) };
    records.applyTo (lists);

    const auto& shown = lists[0];
    EXPECT_TRUE (shown[0].favorited);
    EXPECT_TRUE (shown[0].favoriteSyncInProgress);
    EXPECT_FALSE (shown[1].favorited);
    EXPECT_TRUE (shown[2].favorited);
    EXPECT_TRUE (shown[3].favorited);   // nothing recorded: the tone's own star
    EXPECT_FALSE (shown[3].favoriteSyncInProgress);
    EXPECT_TRUE (shown[4].favorited);   // not a service tone: left alone

    records.removeSettledUnfavorites (lists);
    // Only tone 2 goes, being settled as not a favorite, which leaves four of five. Tone 1 is
    // still syncing but wished for, and tones 4 and 0 have no record.
    ASSERT_EQ (lists[0].size(), 4);
    for (const auto& left : lists[0])
        EXPECT_NE (left.id, 2);
}

} // namespace
