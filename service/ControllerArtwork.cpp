// Tone pictures: fetched by the artwork fetcher into the session's downloads folder, then
// moved into the image cache and copied into the collections that hold the tone and into
// the artwork of the slots that hold it. The library is used on the message thread only.

#include "service/Controller.h"

#include "library/LibraryStore.h"
#include "library/slots/LoadedAssetRecords.h"
#include "service/ArtworkFetcher.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Finds a picture for a tone and spreads its path to the library assets, the view state's tone
// lists and the slot records. A request does nothing without a picture URL or library, or when the
// tone's own file exists; a file already in the cache is adopted through a posted update, and
// otherwise a download starts. The response handler settles the files first and changes in-memory
// state afterwards. Here viewState and slotRecords are touched only under lock.
bool isFileOnDisk (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

} // namespace

void Controller::downloadImageIfNeeded (const Tone& tone)
{
    const auto url = ArtworkFetcher::pictureUrlOf (tone);
    if (url.isEmpty() || isFileOnDisk (tone.localImagePath) || libraryStore == nullptr)
        return;

    const auto cacheFile = libraryStore->imageCacheFile (tone);
    if (isFileOnDisk (cacheFile))
    {
        // Category, id and path are captured by value because the tone reference may be gone when
        // the posted work runs.
        post ([this, category = tone.category, id = tone.id, cacheFile]
        {
            updateToneEverywhere (category, id, [&cacheFile] (Tone& t) { t.localImagePath = cacheFile; });
            notifyListenersSoon();
        });
        return;
    }

    artworkFetcher->fetch (tone, libraryStore->tempSession().downloadsDirectory());
}

void Controller::handleImageResponse (const Tone& tone, const HttpResponse& response)
{
    // Comes before the early returns, so a failed response also ends the request in the fetcher.
    artworkFetcher->finished (tone);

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
    // A failed move leaves before any asset or slot has been given the new path.
    if (! downloaded.moveFileTo (cacheFile))
        return fail();

    // A set, so three matching assets in one collection cause one index write, not three.
    std::set<int> changed;
    for (auto& asset : libraryStore->assets)
    {
        if (asset.toneId != tone.id)
            continue;
        const auto folder = libraryStore->collectionDirectory (asset.collection);
        const auto copy = libraryStore->cacheImage (cacheFile, folder);
        if (isFileOnDisk (copy))
        {
            // Stored relative to the collection folder with forward slashes: images\a.png becomes
            // images/a.png.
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
        // Id 0 never matches, so slots whose artworkToneId is 0 don't pick up the picture of a
        // tone without an id.
        for (const auto& record : slotRecords)
            slotHoldsTone = slotHoldsTone || (tone.id != 0 && record.artworkToneId == tone.id);
    }

    if (slotHoldsTone)
    {
        // The file is read with the lock released; slots may change meanwhile, so the loop below
        // matches ids again.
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

// Runs change while holding the lock, so keep it short. Only the given category's list is
// searched, but slots match by id alone. Callers notify listeners themselves.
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
    return artworkFetcher->inFlight();
}

} // namespace Karvo::Pelorin::Tone3000
