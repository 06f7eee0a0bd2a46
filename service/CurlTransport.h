#pragma once

// The program's transport: one libcurl easy handle, driven through a multi handle of its
// own so that the thread waits at most `stopPollMilliseconds` at a time and notices a stop
// in any phase (connecting, waiting for the headers, reading a body).
//
// It sends the request as HttpClient.h says: the method, the headers, the body (the URL's
// parameters as a form for POST and PUT, then the request's body text) and nothing of its
// own but a "curl/<version>" User-Agent and the form Content-Type of a body that names
// none. libcurl follows the redirects itself (its limit, its method changes, its rule that
// a custom Authorization header does not go to another host or port), restricted to https
// for the first hop and every later one; the exchange above decides which hops it lets
// libcurl take (HttpExchange.h).

#include "service/HttpRequest.h"
#include "service/HttpTransport.h"

#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class CurlTransport final : public HttpTransport
{
public:
    // [not the audio thread] A transport for this one request, which must outlive it.
    explicit CurlTransport (const HttpRequest& request);
    ~CurlTransport() override;

    TransportEnd run (Receiver& receiver, const std::function<bool()>& keepGoing) override;
    int status() const override;
    std::int64_t announcedLength() const override;
    juce::String describeEnd() const override;

private:
    struct Handles;

    const HttpRequest& request;
    std::unique_ptr<Handles> handles;

    JUCE_DECLARE_NON_COPYABLE (CurlTransport)
};

} // namespace Karvo::Pelorin::Tone3000
