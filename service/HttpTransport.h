#pragma once

// What one HTTP exchange asks of the transport below it: send the request, hand over the
// reply's header lines and body bytes as they arrive, and say how it ended. The program's
// transport is libcurl (CurlTransport.h); the fuzz target of the exchange scripts one of its
// own, so that every line and byte a server could send reaches the exchange's reading.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Karvo::Pelorin::Tone3000
{

enum class TransportEnd
{
    complete,        // the last reply arrived whole
    timedOut,        // the connection time-out or the stall rule ended it
    hopRefused,      // a redirect named an address the transport does not go to (not https)
    receiverStopped, // the receiver asked it to stop
    interrupted,     // `keepGoing` answered false
    failed           // anything else: no connection, a broken or short body, too many redirects
};

class HttpTransport
{
public:
    // Takes what arrives, on the thread that runs the transport.
    class Receiver
    {
    public:
        virtual ~Receiver() = default;

        // One header line as it came (its line break included, when it had one): the status
        // lines and header fields of every reply of a redirect chain, the empty line that
        // ends each reply's headers, and any trailer lines after a body. False stops.
        virtual bool receiveHeaderLine (const char* data, std::size_t size) = 0;

        // The next bytes of the last reply's body (a followed redirect's body is not
        // handed on). False stops.
        virtual bool receiveBody (const char* data, std::size_t size) = 0;
    };

    virtual ~HttpTransport() = default;

    // [not the audio thread] Runs the exchange to its end. `keepGoing` is asked at least
    // every `stopPollMilliseconds` (HttpExchange.h); when it answers false the exchange
    // ends at once as `interrupted`.
    virtual TransportEnd run (Receiver& receiver, const std::function<bool()>& keepGoing) = 0;

    // [not the audio thread] The status of the reply whose status line arrived last (0
    // before any), and the body length its headers announced (-1 when none), as the
    // transport read them.
    virtual int status() const = 0;
    virtual std::int64_t announcedLength() const = 0;

    // [not the audio thread] The transport's own words for how it ended, for the trace.
    virtual juce::String describeEnd() const = 0;
};

} // namespace Karvo::Pelorin::Tone3000
