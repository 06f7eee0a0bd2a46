#pragma once

// One HTTP exchange of the service layer, run over libcurl on the calling thread.
//
// How it holds against a hostile or failing network:
// - Every hop is https: the first address and every redirect target. A redirect to any
//   other scheme is not followed; the exchange ends as a network error with the
//   redirect's status and no body, so nothing of the other address is read or saved.
// - It can be stopped from outside at any moment (connecting, waiting for the headers,
//   reading a trickling or stalled body): `stopRequested` is asked at least every
//   `stopPollMilliseconds`, and a stopped exchange deletes its partial file and gives
//   back no reply at all.
// - A reply read into memory is bounded by `maxInMemoryReplyBytes`: a longer one (as
//   announced, or as it arrives) is refused as a network error without reading further.
//   Downloads stream into their file and have no such bound.
// - A body the transport ended early (a time-out inside it, fewer bytes than announced,
//   a connection closed mid-way) never passes as a success: an in-memory reply becomes a
//   time-out or a network error with no body, a download "Downloaded file was incomplete.".
//
// Otherwise it sends what the request holds and classifies the reply as the client's
// contract says (HttpClient.h): the status classes, the client's own messages for
// exchanges that brought no reply, and downloads into `downloadFile` for successes only.

#include "service/HttpRequest.h"
#include "service/HttpResponse.h"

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

} // namespace Karvo::Pelorin::Tone3000
