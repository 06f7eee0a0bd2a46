#pragma once

// The list request in flight and where each listed source stands in its pages. A new list
// request takes the controller's next request revision; only a reply of the request in
// flight is applied, the last one it waits for. Browsing keeps its
// next page and page count, the favourite and created lists theirs each; a fresh listing
// starts them all at page 1 again. No lock of its own: the controller keeps it under its
// lock.

#include "service/BrowserSource.h"

#include <map>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

class ListPaging
{
public:
    // A list request of `revision` is in flight; with `appends` its page adds to the list.
    void startRequest (int revision, bool appends);

    // Whether `revision` is the request in flight.
    bool isInFlight (int revision) const noexcept { return activeRevision == revision; }

    // A reply of `revision` came: true when it is the one to apply (of the request in
    // flight, and the last one it waits for).
    bool takeReply (int revision);

    // The request in flight ended without a page to add (the recent source's).
    void endRequest();

    bool appends() const noexcept { return requestAppends; }

    // Every source's paging back to page 1 of 1.
    void restart();

    // The next page of the source to ask for, when it has one.
    std::optional<int> nextPage (BrowserSource source) const;

    // The source's page `page` of `totalPages` arrived.
    void notePage (BrowserSource source, int page, int totalPages);

private:
    struct Position
    {
        int nextPage = 1;
        int totalPages = 1;
    };

    int activeRevision = 0;
    int pendingReplies = 0;
    bool requestAppends = false;
    Position browse;
    std::map<BrowserSource, Position> userLists; // favourites and created, once a page came
};

} // namespace Karvo::Pelorin::Tone3000
