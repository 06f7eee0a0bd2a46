#include "LevelMeterSource.h"

namespace Karvo::Pelorin
{

void LevelMeterSource::raise (std::atomic<float>& peak, float value) noexcept
{
    // Store only while the new value is greater, so a NaN (which compares false) is
    // dropped. A failed exchange reloads `stored` (spurious failure, or the reader having
    // just taken the peak), and the loop compares again against what is there now.
    float stored = peak.load (std::memory_order_relaxed);
    while (value > stored && ! peak.compare_exchange_weak (stored, value, std::memory_order_relaxed))
    {
    }
}

void LevelMeterSource::publish (float channel0Peak, float channel1Peak, int channelCount) noexcept
{
    numChannels.store (channelCount, std::memory_order_relaxed);
    raise (peak0, channel0Peak);
    if (channelCount >= 2)
        raise (peak1, channel1Peak);
    else
        peak1.store (0.0f, std::memory_order_relaxed);
}

LevelMeterSource::Snapshot LevelMeterSource::takeSnapshot() noexcept
{
    Snapshot snapshot;
    snapshot.peak0 = peak0.exchange (0.0f, std::memory_order_relaxed);
    snapshot.peak1 = peak1.exchange (0.0f, std::memory_order_relaxed);
    snapshot.numChannels = numChannels.load (std::memory_order_relaxed) >= 2 ? 2 : 1;
    return snapshot;
}

void LevelMeterSource::reset() noexcept
{
    peak0.store (0.0f, std::memory_order_relaxed);
    peak1.store (0.0f, std::memory_order_relaxed);
    numChannels.store (1, std::memory_order_relaxed);
}

} // namespace Karvo::Pelorin
