#pragma once

// One HTTP exchange of the service layer, run over libcurl on the calling thread (or over
// another transport: the fuzz target scripts one).
//
// How it holds against a hostile or failing network:
// - Every hop is https: the first address and every redirect target. A redirect to any
//   other scheme is not followed; the exchange ends as a network error with the
//   redirect's status and no body, so nothing of the other address is read or saved.
// - A request that carries a body (token requests, the sign-in code exchange, any POST or
//   PUT) follows no redirect that leaves its origin (scheme, host and port), whatever the
//   status: the body would be sent again elsewhere, or the other origin's reply read as
//   this request's. Such a hop ends the exchange the same way. Requests without a body
//   follow up to `maxRedirects` redirects anywhere https goes.
// - A header whose name or value holds a line break is refused before anything is sent
//   (a network error with no reply): it would add headers of its own to the request.
// - Reply header lines are read as bytes; a line that is no text (invalid UTF-8, control
//   characters) is dropped. Status lines count only before a body has started, so a
//   trailer line after a body cannot start another reply.
// - No coding is asked for, so a reply whose Content-Encoding is not identity has a body
//   the caller cannot read: a success becomes a network error, nothing is saved, and a
//   failure keeps its class with an empty body.
// - It can be stopped from outside at any moment (connecting, waiting for the headers,
//   reading a trickling or stalled body): `stopRequested` is asked at least every
//   `stopPollMilliseconds`, and a stopped exchange deletes its partial file and gives
//   back no reply at all.
// - A reply read into memory is bounded by `maxInMemoryReplyBytes` and ends at the
//   in-memory deadline (ReplyDeadlines.h) as a time-out; a download by its
//   `maxDownloadBytes` (a longer announced length is refused before a byte is written)
//   and, when it has one, by its `downloadDeadlineMs`. Past a bound it is a network error
//   with its partial file deleted.
// - A body the transport ended early (a time-out inside it, fewer bytes than announced,
//   a connection closed mid-way) never passes as a success: an in-memory reply becomes a
//   time-out or a network error with no body, a download "Downloaded file was incomplete.".
//
// Otherwise it sends what the request holds and classifies the reply as the client's
// contract says (HttpClient.h): the status classes, the client's own messages for
// exchanges that brought no reply, and downloads into `downloadFile` for successes only.

#include "service/HttpRequest.h"
#include "service/HttpResponse.h"
#include "service/HttpTransport.h"

#include <functional>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

// The largest reply body held in memory: far above any page of records or error text
// the service sends, far below what would strain the host.
constexpr int maxInMemoryReplyBytes = 8 * 1024 * 1024;

// How long a stop request may wait to be noticed.
constexpr int stopPollMilliseconds = 100;

// [not the audio thread] Runs the request to its end and returns its reply, or nothing
// when `stopRequested` answered true first (any partial download file is then deleted).
std::optional<HttpResponse> runHttpExchange (const HttpRequest& request, const std::function<bool()>& stopRequested);

// [not the audio thread] The same over `transport`, made for this request.
std::optional<HttpResponse> runHttpExchange (const HttpRequest& request, HttpTransport& transport,
                                             const std::function<bool()>& stopRequested);

} // namespace Karvo::Pelorin::Tone3000
