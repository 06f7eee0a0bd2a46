/*
 * Moves tones from waiting to requested; seenIds spans both stages, so an id is refused until
 * finished() or clear() drops it.
 */
#include "service/MetadataRefreshQueue.h"

namespace Karvo::Pelorin::Tone3000
{

bool MetadataRefreshQueue::add (Tone tone)
{
    if (! seenIds.insert (tone.id).second)
        return false;

    queued.add (std::move (tone));
    return true;
}

juce::Array<Tone> MetadataRefreshQueue::takeBatch()
{
    juce::Array<Tone> batch;
    // With 8 requests out and 5 tones queued, two are taken and three stay.
    while (requestsOut < maximumInFlight && ! queued.isEmpty())
    {
        batch.add (queued.getFirst());
        queued.remove (0);
        ++requestsOut;
    }
    return batch;
}

void MetadataRefreshQueue::finished (std::int64_t toneId)
{
    if (requestsOut > 0)
        --requestsOut;
    seenIds.erase (toneId);
}

void MetadataRefreshQueue::clear()
{
    queued.clear();
    seenIds.clear();
}

} // namespace Karvo::Pelorin::Tone3000
