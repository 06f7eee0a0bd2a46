/*
 * Tells current replies from stale ones by revision and keeps each source's next page.
 * startRequest comes before takeReply; notePage then moves the source on. After restart, browsing
 * offers page 1, while the other lists offer none until notePage records a page.
 */
#include "service/ListPaging.h"

#include <algorithm>
#include <limits>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

int pageAfter (int page)
{
    return page < std::numeric_limits<int>::max() ? page + 1 : page;
}

} // namespace

void ListPaging::startRequest (int revision, bool appends)
{
    activeRevision = revision;
    pendingReplies = 1;
    requestAppends = appends;
}

bool ListPaging::takeReply (int revision)
{
    // Leaves before counting, so a late reply of an older request does not use up the current
    // one's count.
    if (activeRevision != revision)
        return false;
    return pendingReplies-- <= 1;
}

void ListPaging::endRequest()
{
    pendingReplies = 0;
    requestAppends = false;
}

void ListPaging::restart()
{
    browse = {};
    userLists.clear();
}

std::optional<int> ListPaging::nextPage (BrowserSource source) const
{
    if (source == BrowserSource::browse)
        return browse.nextPage <= browse.totalPages ? std::optional (browse.nextPage) : std::nullopt;

    if (const auto found = userLists.find (source); found != userLists.end() && found->second.nextPage <= found->second.totalPages)
        return found->second.nextPage;
    return std::nullopt;
}

void ListPaging::notePage (BrowserSource source, int page, int totalPages)
{
    // Page 3 of 3 becomes next page 4 of 3, for which nextPage answers nothing.
    const Position position { pageAfter (page), std::max (totalPages, page) };
    if (source == BrowserSource::browse)
        browse = position;
    else
        userLists[source] = position;
}

} // namespace Karvo::Pelorin::Tone3000
