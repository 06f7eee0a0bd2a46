// Tone artwork for the rows near the visible results: the controller fetches the image
// files, the panel's pool decodes them into the process-wide image cache, and rows find
// them there when they paint.

#include "ui/browser/ToneBrowserComponent.h"

#include "service/Controller.h"
#include "ui/browser/RowPainters.h"
#include "ui/browser/ToneBrowserComponentParts.h"

namespace Karvo::Pelorin::ToneBrowser
{

// Asks for artwork by two routes: paths already on the rows go to the decode pool, and tones with
// a non-zero id go to the controller for download. While the viewport is hidden nothing changes,
// thumbnailWindow included.
void ToneBrowserComponent::requestThumbnails()
{
    if (! resultsViewport.isVisible())
        return;

    // The band reaches 240 pixels past each end of the view. At scroll position 1000 and height
    // 600 it spans 760 to 1840; the jmax keeps its height from going below zero.
    const juce::Rectangle<int> band (0, resultsViewport.getViewPositionY() - 240, juce::jmax (resultsContent.getWidth(), 0),
                                     juce::jmax (resultsViewport.getHeight(), -480) + 480);
    std::set<std::int64_t> ids;
    auto serve = [this, &ids] (const ToneBrowserRowComponent& row)
    {
        if (row.getTone().id != 0)
            ids.insert (row.getTone().id);
        queueThumbnailLoad (row.getTone().localImagePath.getFullPathName());
    };

    if (band.getWidth() > 0 && band.getHeight() > 0)
        for (auto& row : rows)
        {
            if (row == nullptr || row->getWidth() <= 0 || row->getHeight() <= 0)
                continue;
            const auto r = row->getBounds();
            if (r.getRight() > 0 && r.getX() < band.getWidth() && r.getY() < band.getBottom() && r.getBottom() > band.getY())
                serve (*row);
        }
    if (expandedCard != nullptr)
        serve (*expandedCard);

    if (! ids.empty())
    {
        // Ids are looked up in one snapshot of the view state, and an id that is not among its
        // tones is passed over.
        juce::Array<Tone3000::Tone> tones;
        const auto current = controller.getViewState();
        for (const auto id : ids)
            for (const auto& tone : current.tones)
                if (tone.id == id)
                {
                    tones.add (tone);
                    break;
                }
        for (const auto& tone : tones)
            controller.downloadImageIfNeeded (tone);
    }
    thumbnailWindow = band;
}

void ToneBrowserComponent::queueThumbnailLoad (const juce::String& imagePath)
{
    if (imagePath.isEmpty())
        return;
    const juce::File file (imagePath);
    if (! file.existsAsFile())
        return;
    const auto key = thumbnailKey (imagePath);
    if (juce::ImageCache::getFromHashCode (key).isValid())
        return;
    // insert reports false when the key is already waiting, so repeated requests for one path do
    // not add a second job.
    if (! pendingThumbnailHashes.insert (key).second)
        return;
    // The pool takes the job over and deletes it when it has run.
    auto job = std::make_unique<ThumbnailLoadJob> (imagePath, key, this);
    thumbnailPool.addJob (job.release(), true);
}

// Erasing the key lets the same path be queued again should the cache drop the image later.
void ToneBrowserComponent::thumbnailArrived (juce::int64 key)
{
    pendingThumbnailHashes.erase (key);
    resultsContent.repaint();
    if (expandedCard != nullptr)
        expandedCard->repaint();
}

} // namespace Karvo::Pelorin::ToneBrowser
