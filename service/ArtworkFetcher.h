#pragma once

// Fetches tone pictures into the session's downloads folder: without the token, over https
// only, at most ten at a time and one at a time per address, in the order asked, each no
// longer than `maxPictureBytes` and done within the artwork deadline (ReplyDeadlines.h).
//
// Redirects are followed here rather than by the transport, so that every hop is checked
// again: a picture address that redirects to plain http (or to an address with "@", which
// hides the real host) is never contacted. The queue is guarded by the owner's lock,
// which pool threads take only for the queue. Each fetch ends in one delivery, on the pool
// thread while the owner exists; the owner then calls finished() on the message thread,
// after which the address may be asked for again.

#include "service/HttpResponse.h"
#include "service/LivenessToken.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>

namespace Karvo::Pelorin::Tone3000
{

class RequestGate;

class ArtworkFetcher
{
public:
    static constexpr int maximumInFlight = 10;

    // The largest picture fetched: far above any tone's picture or avatar, far below what
    // would fill the session's folder.
    static constexpr std::int64_t maxPictureBytes = std::int64_t { 8 } << 20;

    // [not the audio thread] The reply of a tone's picture (its downloaded file, when any).
    using Delivery = std::function<void (const Tone& tone, const HttpResponse& reply)>;

    ArtworkFetcher (juce::CriticalSection& queueLock, RequestGate& gate, const LivenessToken& ownerLiveness, Delivery delivery);

    // [message thread] Queues the tone's picture into `downloadsFolder`; nothing when its
    // address is waiting or out already.
    void fetch (const Tone& tone, const juce::File& downloadsFolder);

    // [message thread] The tone's delivery was handled: its address may be fetched again.
    void finished (const Tone& tone);

    // [any thread] The pictures out now.
    int inFlight() const;

    // [any thread] The picture address of a tone: its image, else its user's avatar.
    static juce::String pictureUrlOf (const Tone& tone);

private:
    // What waits and what is out.
    struct Queue
    {
        juce::Array<Tone> waiting;
        int inFlight = 0;
        std::set<juce::String> urls;  // the addresses waiting or out
        juce::File downloadsFolder;   // the session's downloads folder, found on the message thread
    };

    void submitWaiting();
    void send (const Tone& tone, const juce::URL& url, const juce::File& target, int redirectsLeft);

    juce::CriticalSection& lock;
    Queue queue;
    RequestGate& gate;
    const LivenessToken& liveness;
    Delivery delivery;

    JUCE_DECLARE_NON_COPYABLE (ArtworkFetcher)
};

} // namespace Karvo::Pelorin::Tone3000
