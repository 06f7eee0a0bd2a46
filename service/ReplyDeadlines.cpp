/*
 * Keeps the deadlines in process-wide atomics, each read and written on its own, so a read during
 * a change may mix old and new values.
 */
#include "service/ReplyDeadlines.h"

#include <atomic>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

std::atomic<int> inMemoryMs { inMemoryReplyDeadlineMs };
std::atomic<int> artworkMs { artworkDownloadDeadlineMs };

} // namespace

ReplyDeadlines replyDeadlines()
{
    return { inMemoryMs.load(), artworkMs.load() };
}

void setReplyDeadlinesForTesting (ReplyDeadlines deadlines)
{
    inMemoryMs = deadlines.inMemoryMs;
    artworkMs = deadlines.artworkMs;
}

} // namespace Karvo::Pelorin::Tone3000
