/*
 * Runs a bounded download queue for tone pictures. `fetch` reserves the address and queues the
 * tone, `submitWaiting` moves tones into flight, and `send` submits one request whose reply either
 * follows a redirect or frees its place, refills the queue and delivers. The queue is touched only
 * under the lock, while file work, gate calls and delivery happen outside it. An address stays
 * reserved after delivery until `finished` is called, so an owner that omits that call can never
 * fetch it again.
 */
#include "service/ArtworkFetcher.h"

#include "service/ReplyDeadlines.h"
#include "service/RequestGate.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int imageTimeoutMs = 20000;
// Counts redirects, not requests: going down 3, 2, 1, 0 allows up to four requests for one
// picture.
constexpr int imageRedirectLimit = 3;

bool isRedirect (const HttpResponse& reply)
{
    return reply.statusCode == 301 || reply.statusCode == 302 || reply.statusCode == 303 || reply.statusCode == 307
        || reply.statusCode == 308;
}

// The Location of a redirect resolved against the address that gave it.
juce::String redirectTarget (const juce::URL& from, const juce::String& location)
{
    const auto trimmed = location.trim();
    // Tested before the single slash, which would match as well: "//host/a.png" names a new host
    // and only borrows the scheme, while "/a.png" stays on the same host and port.
    if (trimmed.startsWith ("//"))
        return from.getScheme() + ":" + trimmed;
    if (trimmed.startsWithChar ('/'))
    {
        const auto port = from.getPort();
        return from.getScheme() + "://" + from.getDomain() + (port > 0 ? ":" + juce::String (port) : juce::String()) + trimmed;
    }
    return trimmed; // any other relative form is refused by the https test
}

} // namespace

ArtworkFetcher::ArtworkFetcher (juce::CriticalSection& queueLock, RequestGate& gateToUse, const LivenessToken& ownerLiveness,
                                Delivery deliveryToUse)
    : lock (queueLock), gate (gateToUse), liveness (ownerLiveness), delivery (std::move (deliveryToUse))
{
}

int ArtworkFetcher::inFlight() const
{
    const juce::ScopedLock guard (lock);
    return queue.inFlight;
}

juce::String ArtworkFetcher::pictureUrlOf (const Tone& tone)
{
    return tone.imageUrl.isNotEmpty() ? tone.imageUrl : tone.userAvatarUrl;
}

void ArtworkFetcher::fetch (const Tone& tone, const juce::File& downloadsFolder)
{
    {
        const juce::ScopedLock guard (lock);
        queue.downloadsFolder = downloadsFolder;
        // `second` is false when the address is already reserved. Two tones sharing one avatar
        // therefore give one download, delivered for the first tone only.
        if (! queue.urls.insert (pictureUrlOf (tone)).second)
            return;
        queue.waiting.add (tone);
    }
    submitWaiting();
}

void ArtworkFetcher::finished (const Tone& tone)
{
    const juce::ScopedLock guard (lock);
    queue.urls.erase (pictureUrlOf (tone));
}

void ArtworkFetcher::submitWaiting()
{
    juce::Array<Tone> batch;
    juce::File folder;
    {
        const juce::ScopedLock guard (lock);
        folder = queue.downloadsFolder;
        // Places are counted under the lock as tones are taken, so concurrent calls cannot pass
        // the limit together. With 8 out and 5 waiting, this takes 2 and leaves 3.
        while (queue.inFlight < maximumInFlight && ! queue.waiting.isEmpty())
        {
            batch.add (queue.waiting.getFirst());
            queue.waiting.remove (0);
            ++queue.inFlight;
        }
    }

    for (const auto& tone : batch)
    {
        folder.createDirectory();
        const auto target = folder.getChildFile ("image-" + juce::String (tone.id) + ".tmp");
        target.deleteFile();
        const auto url = pictureUrlOf (tone);
        // An address that fails the https test is still submitted, as an empty URL, so its place
        // is given back and its outcome delivered by the same reply code.
        send (tone, isHttpsUrl (url) ? juce::URL (url.trim()) : juce::URL(), target, imageRedirectLimit);
    }
}

void ArtworkFetcher::send (const Tone& tone, const juce::URL& url, const juce::File& target, int redirectsLeft)
{
    HttpRequest request;
    request.url = juce::URL (url);
    request.downloadFile = target;
    request.timeoutMs = imageTimeoutMs;
    request.maxRedirects = 0;
    request.maxDownloadBytes = maxPictureBytes;
    request.downloadDeadlineMs = replyDeadlines().artworkMs;

    gate.submitDownload (std::move (request), [this, alive = liveness.handle(), tone, url, target, redirectsLeft] (HttpResponse reply)
    {
        // Checked before anything of `this` is used, since the reply can arrive after the owner
        // has gone; then nothing is counted or delivered.
        const auto use = alive.tryUse();
        if (! use)
            return;

        if (isRedirect (reply) && redirectsLeft > 0)
        {
            const auto next = redirectTarget (url, reply.headers.getValue ("Location", {}));
            if (isHttpsUrl (next))
            {
                // A followed hop keeps its place in `inFlight`, so the count is lowered once per
                // picture. A refused or surplus redirect falls through and is delivered as the
                // final reply.
                send (tone, juce::URL (next), target, redirectsLeft - 1);
                return;
            }
        }

        {
            const juce::ScopedLock guard (lock);
            if (queue.inFlight > 0)
                --queue.inFlight;
        }
        // Refilled before delivery, so a slow delivery does not hold up the next pictures.
        submitWaiting();
        if (delivery)
            delivery (tone, reply);
    });
}

} // namespace Karvo::Pelorin::Tone3000
