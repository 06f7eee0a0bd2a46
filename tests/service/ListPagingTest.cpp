// The list paging alone: which reply of a list request applies, and each source's pages.

#include "service/ListPaging.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

TEST (ListPagingTest, onlyTheRequestInFlightIsApplied)
{
    ListPaging paging;
    paging.startRequest (4, true);
    EXPECT_TRUE (paging.appends());
    EXPECT_FALSE (paging.takeReply (3));
    EXPECT_TRUE (paging.isInFlight (4));
    EXPECT_TRUE (paging.takeReply (4));

    paging.startRequest (5, true);
    EXPECT_FALSE (paging.isInFlight (4));
    paging.endRequest(); // the recent source's: its revision still marks the current listing
    EXPECT_TRUE (paging.isInFlight (5));
    EXPECT_FALSE (paging.appends());
}

TEST (ListPagingTest, eachSourceKeepsItsPagesUntilAFreshListing)
{
    ListPaging paging;
    EXPECT_EQ (paging.nextPage (BrowserSource::browse), 1);
    EXPECT_FALSE (paging.nextPage (BrowserSource::favorites).has_value()); // no page came yet
    EXPECT_FALSE (paging.nextPage (BrowserSource::recent).has_value());

    paging.notePage (BrowserSource::browse, 1, 3);
    paging.notePage (BrowserSource::favorites, 2, 2);
    paging.notePage (BrowserSource::created, 4, 1); // a page past the count counts as the last
    EXPECT_EQ (paging.nextPage (BrowserSource::browse), 2);
    EXPECT_FALSE (paging.nextPage (BrowserSource::favorites).has_value());
    EXPECT_FALSE (paging.nextPage (BrowserSource::created).has_value());

    paging.notePage (BrowserSource::browse, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    EXPECT_EQ (paging.nextPage (BrowserSource::browse), std::numeric_limits<int>::max());

    paging.restart();
    EXPECT_EQ (paging.nextPage (BrowserSource::browse), 1);
    EXPECT_FALSE (paging.nextPage (BrowserSource::favorites).has_value());
}

} // namespace
