#pragma once

// The stand-in TONE3000 service and broker (standin/tone3000_stand_in.py), started once
// per test process on 127.0.0.1 with a certificate of a test authority made at start
// with openssl. Its addresses replace the built-in ones, so no request leaves loopback.

#include <juce_core/juce_core.h>

namespace servicetest
{

class StandInServer
{
public:
    // [message thread] The process's server, started on first use; fails the test when
    // python3 or openssl cannot start it.
    static StandInServer& get();

    juce::String origin() const;       // "https://127.0.0.1:<port>"
    juce::String plainOrigin() const;  // "http://127.0.0.1:<port>": the same routes without TLS
    juce::String silentOrigin() const; // "https://127.0.0.1:<port>": accepts, then never answers
    // Other origins of the same server (the same routes, scripts and log): another port,
    // and another host name ("https://localhost:<port>").
    juce::String otherPortOrigin() const;
    juce::String otherHostOrigin() const;
    int otherPortNumber() const; // the "port" its logged requests name
    juce::String apiBase() const;     // the service's "/api/v1"
    juce::String brokerBase() const;  // the broker's origin
    juce::String proxyBase() const;   // the broker's API proxy origin

    // [message thread] Points the service layer at this server and forgets earlier scripts.
    void reset();

    // [message thread] The next requests to `path` get `responses` (a JSON array text) in order.
    void script (const juce::String& path, const juce::String& responsesJson);

    // [message thread] Tokens the server accepts from now on.
    void acceptTokens (const juce::StringArray& access, const juce::StringArray& refresh);

    // [message thread] The requests received so far whose path is `path` (all when empty).
    juce::Array<juce::var> requests (const juce::String& path = {});

    // [message thread] The paths of the requests the plain http listener received.
    juce::StringArray plainHttpPaths();

    ~StandInServer();

private:
    StandInServer();
    juce::var control (const juce::String& route, const juce::String& body);

    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
    int plainPort = 0;
    int silentPort = 0;
    int otherPort = 0;
};

} // namespace servicetest
