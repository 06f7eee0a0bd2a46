// Tone pictures: fetched without the token over https only, at most ten at a time and one
// at a time per address, into the session's image cache, then copied into the collections
// that hold the tone and into the artwork of the slots that hold it.
//
// Redirects are followed here rather than by the transport, so that every hop is checked
// again: a picture address that redirects to plain http (or to an address with "@", which
// hides the real host) is never contacted. Pool threads touch only the counter, the queue
// and the downloads folder found earlier on the message thread, all under the lock; the
// library itself is used on the message thread only.

#include "service/Controller.h"

#include "library/slots/LoadedAssetRecords.h"
#include "service/ToneListQueries.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr int maximumImageDownloadsInFlight = 10;
constexpr int imageTimeoutMs = 20000;
constexpr int imageRedirectLimit = 3;

bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::String pictureUrlOf (const Tone& tone)
{
    return tone.imageUrl.isNotEmpty() ? tone.imageUrl : tone.userAvatarUrl;
}

bool isRedirect (const HttpResponse& reply)
{
    return reply.statusCode == 301 || reply.statusCode == 302 || reply.statusCode == 303 || reply.statusCode == 307
        || reply.statusCode == 308;
}

// The Location of a redirect resolved against the address that gave it.
juce::String redirectTarget (const juce::URL& from, const juce::String& location)
{
    const auto trimmed = location.trim();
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

bool isHttpsUrl (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.startsWithIgnoreCase ("https://") && ! trimmed.containsChar ('@');
}

void Controller::downloadImageIfNeeded (const Tone& tone)
{
    const auto url = pictureUrlOf (tone);
    if (url.isEmpty() || isFileOnDisk (tone.localImagePath) || libraryStore == nullptr)
        return;

    const auto cacheFile = libraryStore->imageCacheFile (tone);
    if (isFileOnDisk (cacheFile))
    {
        post ([this, category = tone.category, id = tone.id, cacheFile]
        {
            updateToneEverywhere (category, id, [&cacheFile] (Tone& t) { t.localImagePath = cacheFile; });
            notifyListenersSoon();
        });
        return;
    }

    const auto folder = libraryStore->tempSession().downloadsDirectory();
    {
        const juce::ScopedLock guard (lock);
        imageDownloadsFolder = folder;
        if (! imageDownloadUrls.insert (url).second)
            return;
        imageDownloadQueue.add (tone);
    }
    submitImageDownload();
}

void Controller::submitImageDownload()
{
    juce::Array<Tone> batch;
    juce::File folder;
    {
        const juce::ScopedLock guard (lock);
        folder = imageDownloadsFolder;
        while (imageDownloadsInFlight < maximumImageDownloadsInFlight && ! imageDownloadQueue.isEmpty())
        {
            batch.add (takeFirstQueuedTone (imageDownloadQueue));
            ++imageDownloadsInFlight;
        }
    }

    for (const auto& tone : batch)
    {
        folder.createDirectory();
        const auto target = folder.getChildFile ("image-" + juce::String (tone.id) + ".tmp");
        target.deleteFile();
        const auto url = pictureUrlOf (tone);
        sendImageRequest (tone, isHttpsUrl (url) ? juce::URL (url.trim()) : juce::URL(), target, imageRedirectLimit);
    }
}

void Controller::sendImageRequest (const Tone& tone, const juce::URL& url, const juce::File& target, int redirectsLeft)
{
    HttpRequest request;
    request.url = juce::URL (url);
    request.downloadFile = target;
    request.timeoutMs = imageTimeoutMs;
    request.maxRedirects = 0;

    submitDownload (std::move (request), [this, alive = liveness.handle(), tone, url, target, redirectsLeft] (HttpResponse reply)
    {
        const auto use = alive.tryUse();
        if (! use)
            return;

        if (isRedirect (reply) && redirectsLeft > 0)
        {
            const auto next = redirectTarget (url, reply.headers.getValue ("Location", {}));
            if (isHttpsUrl (next))
            {
                sendImageRequest (tone, juce::URL (next), target, redirectsLeft - 1);
                return;
            }
        }

        {
            const juce::ScopedLock guard (lock);
            if (imageDownloadsInFlight > 0)
                --imageDownloadsInFlight;
        }
        submitImageDownload();
        post ([this, tone, reply = std::move (reply)] { handleImageResponse (tone, reply); });
    });
}

void Controller::handleImageResponse (const Tone& tone, const HttpResponse& response)
{
    {
        const juce::ScopedLock guard (lock);
        imageDownloadUrls.erase (pictureUrlOf (tone));
    }

    const auto downloaded = response.downloadedFile;
    const auto fail = [&downloaded] { downloaded.deleteFile(); };

    if (response.statusClass != HttpStatusClass::success || ! isFileOnDisk (downloaded) || libraryStore == nullptr)
        return fail();

    const auto cacheFile = libraryStore->imageCacheFile (tone);
    if (cacheFile == juce::File())
        return fail();

    cacheFile.getParentDirectory().createDirectory();
    if (cacheFile.existsAsFile())
        cacheFile.deleteFile();
    if (! downloaded.moveFileTo (cacheFile))
        return fail();

    std::set<int> changed;
    for (auto& asset : libraryStore->assets)
    {
        if (asset.toneId != tone.id)
            continue;
        const auto folder = libraryStore->collectionDirectory (asset.collection);
        const auto copy = libraryStore->cacheImage (cacheFile, folder);
        if (isFileOnDisk (copy))
        {
            asset.imageCachePath = copy.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
            asset.updatedAtMilliseconds = juce::Time::currentTimeMillis();
            changed.insert ((int) asset.collection);
        }
    }
    for (const auto collection : changed)
        libraryStore->writeIndex ((ModelCollection) collection);

    libraryStore->tempSession().registerFile (cacheFile);
    const auto updated = libraryStore->withCachedImage (tone);

    bool slotHoldsTone = false;
    {
        const juce::ScopedLock guard (lock);
        for (const auto& record : slotRecords)
            slotHoldsTone = slotHoldsTone || (tone.id != 0 && record.artworkToneId == tone.id);
    }

    if (slotHoldsTone)
    {
        const auto png = LoadedAssetRecords::loadArtworkPngData (updated.localImagePath);
        const juce::ScopedLock guard (lock);
        for (auto& record : slotRecords)
            if (record.artworkToneId == tone.id)
            {
                record.artworkFile = updated.localImagePath;
                record.artworkPng = juce::MemoryBlock (png);
                if (record.info.hasTone)
                    record.info.tone.localImagePath = updated.localImagePath;
            }
    }

    updateToneEverywhere (tone.category, tone.id, [&updated] (Tone& t) { t.localImagePath = updated.localImagePath; });
    notifyListenersSoon();
}

void Controller::updateToneEverywhere (AssetCategory category, std::int64_t toneId, const std::function<void (Tone&)>& change)
{
    const juce::ScopedLock guard (lock);
    if (const auto found = viewState.toneListsByCategory.find ((int) category); found != viewState.toneListsByCategory.end())
        for (auto& tone : found->second)
            if (tone.id == toneId)
                change (tone);

    for (auto& record : slotRecords)
        if (record.info.hasTone && record.info.tone.id == toneId)
            change (record.info.tone);

    rebuildVisibleTones();
}

int Controller::getImageDownloadsInFlightForTesting() const
{
    const juce::ScopedLock guard (lock);
    return imageDownloadsInFlight;
}

} // namespace Karvo::Pelorin::Tone3000
