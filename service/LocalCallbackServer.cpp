/*
 * Wraps a thread whose body is empty; the destructor stops it before the socket member and the
 * thread base go.
 */
#include "service/LocalCallbackServer.h"

namespace Karvo::Pelorin::Tone3000
{

LocalCallbackServer::LocalCallbackServer()
    : juce::Thread ("Tone3000 OAuth Callback")
{
}

LocalCallbackServer::~LocalCallbackServer()
{
    stop();
}

void LocalCallbackServer::stop()
{
    signalThreadShouldExit();
    socket.close();
    stopThread (2000);
}

void LocalCallbackServer::run()
{
}

} // namespace Karvo::Pelorin::Tone3000
