// The audio workgroup stand-in: what it reports and how a token's membership moves.

#include "plugin/AudioWorkgroup.h"
#include "plugin/WorkgroupToken.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Karvo::Pelorin::Trellis::AudioWorkgroup;
using Karvo::Pelorin::Trellis::WorkgroupToken;

TEST (AudioWorkgroup, ReportsWhetherItHoldsASystemWorkgroupAndItsThreadCount)
{
    const AudioWorkgroup empty;
    EXPECT_FALSE (empty.holdsSystemWorkgroup());
    EXPECT_FALSE (static_cast<bool> (empty));
    EXPECT_EQ (empty.maxParallelThreadCount(), 0);

    const auto four = AudioWorkgroup::makeSystemWorkgroup (4);
    EXPECT_TRUE (four.holdsSystemWorkgroup());
    EXPECT_EQ (four.maxParallelThreadCount(), 4);

    // A negative count still makes a workgroup that holds a system one, but it is reported as 0
    // threads. An empty workgroup reports 0 too, so the count alone cannot tell the two apart;
    // holdsSystemWorkgroup() can.
    const auto unreadable = AudioWorkgroup::makeSystemWorkgroup (-2);
    EXPECT_TRUE (unreadable.holdsSystemWorkgroup());
    EXPECT_EQ (unreadable.maxParallelThreadCount(), 0);

    const auto copy = four;
    EXPECT_EQ (copy, four);
    // Equality follows the system workgroup held, not its thread count: two made separately with 4
    // threads differ, while a copy equals its source and two empty ones are equal.
    EXPECT_FALSE (four == AudioWorkgroup::makeSystemWorkgroup (4)) << "another system workgroup";
    EXPECT_EQ (empty, AudioWorkgroup());
}

TEST (AudioWorkgroup, TokenIsAMemberOfOneWorkgroupAtATime)
{
    const auto first = AudioWorkgroup::makeSystemWorkgroup (4);
    const auto second = AudioWorkgroup::makeSystemWorkgroup (2);

    // Held in an optional so that reset() can end the token's life at a chosen point while the
    // workgroups are still there to be counted.
    std::optional<WorkgroupToken> token;
    token.emplace();
    EXPECT_FALSE (token->isJoined());

    first.join (*token);
    first.join (*token);
    EXPECT_EQ (first.memberCount(), 1) << "joining again does not count twice";
    EXPECT_EQ (token->getJoinedWorkgroup(), first);

    // There is no explicit leave before this join: it alone takes the first count from 1 to 0 and
    // the second from 0 to 1.
    second.join (*token);
    EXPECT_EQ (first.memberCount(), 0);
    EXPECT_EQ (second.memberCount(), 1);

    AudioWorkgroup().join (*token);
    EXPECT_FALSE (token->isJoined()) << "joining an empty workgroup leaves the earlier one";
    EXPECT_EQ (second.memberCount(), 0);

    // The membership outlives the copy it was joined through, and ends with the token.
    auto transient = AudioWorkgroup::makeSystemWorkgroup (3);
    // Copied before the release below, because the count is read through this copy once
    // `transient` has let go; copies share one membership count.
    const auto observer = transient;
    transient.join (*token);
    transient.release();
    EXPECT_EQ (observer.memberCount(), 1);
    token.reset();
    EXPECT_EQ (observer.memberCount(), 0);
}

} // namespace
