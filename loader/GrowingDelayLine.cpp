/*
 * Keeps one line in use and passes larger ones through grownLine. growthLock guards spec and the
 * posting side, while lineForBlock takes no lock. capacity counts a posted line before it is
 * adopted.
 */
#include "GrowingDelayLine.h"

#include <algorithm>
#include <utility>

namespace Karvo::NeuralAmpLoader
{

// Member order matters: active is declared before capacity, which reads it.
GrowingDelayLine::GrowingDelayLine (int initialMaximumDelay)
    : active (std::make_unique<Line> (initialMaximumDelay)),
      capacity (active->getMaximumDelayInSamples())
{
}

void GrowingDelayLine::prepare (double sampleRate, int blockSize, int minimumCapacity)
{
    const juce::ScopedLock lock (growthLock);
    // A negative block size would wrap to a huge unsigned value, hence the clamp to 0.
    spec = { sampleRate, static_cast<juce::uint32> (std::max (blockSize, 0)), static_cast<juce::uint32> (numChannels) };

    // Audio is stopped: take over a grown line here, and free the one it replaced.
    grownLine.collect ([this] (GrownLine& grown) { std::swap (active, grown.line); });
    grownLine.clear();

    // Capacity only rises: with 9600 held, a minimum of 4800 changes nothing.
    if (active->getMaximumDelayInSamples() < minimumCapacity)
        active->setMaximumDelayInSamples (minimumCapacity);

    active->prepare (spec);
    activePrepared = true;
    capacity.store (active->getMaximumDelayInSamples());
}

void GrowingDelayLine::reset()
{
    if (activePrepared)
        active->reset();
}

void GrowingDelayLine::growTo (int newCapacity)
{
    const juce::ScopedLock lock (growthLock);

    if (newCapacity <= capacity.load())
        return;

    grownLine.post (std::make_unique<GrownLine> (GrownLine { makeLine (newCapacity) }));
    // Stored last, so if building throws, a later call can retry.
    capacity.store (newCapacity);
}

GrowingDelayLine::Line* GrowingDelayLine::lineForBlock() noexcept
{
    grownLine.collect ([this] (GrownLine& grown) {
        std::swap (active, grown.line);
        activePrepared = true;
    });

    return activePrepared ? active.get() : nullptr;
}

// Reads spec, so the caller must hold growthLock.
std::unique_ptr<GrowingDelayLine::Line> GrowingDelayLine::makeLine (int maximumDelay) const
{
    auto line = std::make_unique<Line> (maximumDelay);
    line->prepare (spec);
    return line;
}

} // namespace Karvo::NeuralAmpLoader
