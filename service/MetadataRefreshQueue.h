#pragma once

// The tones waiting for a fresh record from the service, and those whose request is out:
// each tone once (until its reply came or the queue was cleared), at most ten requests
// out at a time, the rest in the order they were queued. No lock of its own: the
// controller reads and writes it under its lock.

#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace Karvo::Pelorin::Tone3000
{

class MetadataRefreshQueue
{
public:
    static constexpr int maximumInFlight = 10;

    // Queues the tone; false when it is already queued or out.
    bool add (Tone tone);

    // The tones to request now, counted as out, oldest first.
    juce::Array<Tone> takeBatch();

    // The tone's reply came: one request fewer out, and the tone may be queued again.
    void finished (std::int64_t toneId);

    // Forgets the queued tones and which tones were seen; requests out still count.
    void clear();

    int inFlight() const noexcept { return requestsOut; }

private:
    juce::Array<Tone> queued;
    std::set<std::int64_t> seenIds;
    int requestsOut = 0;
};

} // namespace Karvo::Pelorin::Tone3000
