#pragma once

// The transport of the service layer. Each request runs as a job on a private thread
// pool and gets exactly one reply record, handed to its completion on the pool thread;
// the only exception is a request stopped while it runs (the client, or the controller
// that owns it, is being torn down): whatever it is doing (connecting, waiting for the
// headers, reading a slow body) it notices the stop within `stopPollMilliseconds`,
// deletes a partial download file and delivers nothing. Queued jobs removed before they
// run deliver nothing either. So removing the jobs never waits on the network, and no
// pool thread is left for JUCE to kill.
//
// Every hop of every request is https, a request's body stays at its origin, replies read
// into memory and downloads are bounded, and a body the transport cut short never passes
// as a success (HttpExchange.h says how).
//
// The client adds no authentication, retries or headers: what the request holds is what
// is sent, besides what the transport adds as JUCE's URL streams did (a "curl/<version>"
// User-Agent, the form Content-Type of a body that names none). It also counts the requests that go to the
// service's API (directly or through the broker's proxy) per clock minute, for display.

#include "service/ControllerClock.h"
#include "service/HttpRequest.h"
#include "service/HttpResponse.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class HttpClient
{
public:
    struct RequestStats
    {
        int requestsThisMinute = 0;
        double averagePerMinute = 0.0;
    };

    // [message thread] A pool of max(1, logical processors) threads.
    HttpClient();

    // [message thread] Removes every job, stopping running ones (waiting up to 3000 ms for
    // them, far more than a stop takes).
    ~HttpClient();

    // [any thread] Queues the request; `completion` (may be empty) later gets the reply on
    // a pool thread. Never calls `completion` itself.
    void submit (HttpRequest request, std::function<void (HttpResponse)> completion);

    // [any thread] The counted requests of the last counted minute, and the average per
    // minute since the first counted request (dividing by at least one minute).
    RequestStats getRequestStats() const;

    // [any thread] The requests queued or running. A request stops counting only once its
    // completion has returned, so at 0 every reply submitted so far has been handed on.
    int getPendingRequestCount() const noexcept { return pool.getNumJobs(); }

    // [message thread] Removes every job, stopping running ones, waiting up to `timeoutMs`.
    void removeAllJobs (int timeoutMs);

    // [any thread] Trace text: method, redacted address and the download file.
    static juce::String describeRequest (const HttpRequest& request);

    // [any thread] The clock the counting reads (the system's by default), so a test can
    // cross a minute's end without waiting for one.
    void setClockForTesting (std::shared_ptr<ControllerClock> clockToUse);

private:
    class Job;

    void countRequest (const juce::URL& url);

    juce::ThreadPool pool;
    juce::CriticalSection statsLock; // also guards `clock`
    std::shared_ptr<ControllerClock> clock = ControllerClock::system();
    std::int64_t currentMinuteStartMs = 0;
    std::int64_t firstRequestMs = 0;
    int requestsThisMinute = 0;
    int totalRequests = 0;

    JUCE_DECLARE_NON_COPYABLE (HttpClient)
};

} // namespace Karvo::Pelorin::Tone3000
