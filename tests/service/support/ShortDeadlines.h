#pragma once

// Reply deadlines short enough for a test, for as long as the guard lives.

#include "service/ReplyDeadlines.h"

namespace servicetest
{

struct ShortDeadlines
{
    ShortDeadlines (int inMemoryMs, int artworkMs)
    {
        Karvo::Pelorin::Tone3000::setReplyDeadlinesForTesting ({ inMemoryMs, artworkMs });
    }

    ~ShortDeadlines() { Karvo::Pelorin::Tone3000::setReplyDeadlinesForTesting ({}); }

    ShortDeadlines (const ShortDeadlines&) = delete;
    ShortDeadlines& operator= (const ShortDeadlines&) = delete;
};

} // namespace servicetest
