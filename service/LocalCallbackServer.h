#pragma once

// A loopback listener for an OAuth redirect. The sign-in completes by polling the broker,
// so nothing starts it; it exists so the sign-in and the sign-out can stop it whatever
// state it is in, and stopping one that never ran changes nothing.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

class LocalCallbackServer final : private juce::Thread
{
public:
    LocalCallbackServer();
    ~LocalCallbackServer() override;

    // [message thread] Asks the thread to exit, closes the socket and waits up to 2000 ms.
    void stop();

private:
    void run() override;

    juce::StreamingSocket socket;
};

} // namespace Karvo::Pelorin::Tone3000
