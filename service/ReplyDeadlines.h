#pragma once

// How long a reply may take as a whole, from the request to its last byte. The stall rule
// (HttpRequest::timeoutMs) ends a reply that stops; these end one that trickles without
// end, which would otherwise hold a pool thread for hours.

namespace Karvo::Pelorin::Tone3000
{

// Every reply read into memory: pages of records, token and broker replies, error bodies.
inline constexpr int inMemoryReplyDeadlineMs = 60000;

// A tone's picture, a download of its own (model downloads have none: a large impulse
// response on a slow line may take long, and the stall rule and their size bound end it).
inline constexpr int artworkDownloadDeadlineMs = 30000;

struct ReplyDeadlines
{
    int inMemoryMs = inMemoryReplyDeadlineMs;
    int artworkMs = artworkDownloadDeadlineMs;
};

// [any thread] The deadlines in force: the constants above unless a test set others.
ReplyDeadlines replyDeadlines();

// [any thread] Shorter deadlines, so that a test need not wait a minute; a default-made
// ReplyDeadlines restores the constants. Tests only.
void setReplyDeadlinesForTesting (ReplyDeadlines deadlines);

} // namespace Karvo::Pelorin::Tone3000
