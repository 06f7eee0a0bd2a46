#include "DelayLineBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Karvo
{
namespace
{

using Line = DelayLineBlock::Line;

// The line's buffer and positions are private to JUCE's class. An explicit instantiation
// may name private members (access is not checked there), so this one hands out pointers
// to the four members the block copy needs; they are read and written exactly as the
// line's own pushSample and popSample do. Should JUCE rename them, this stops compiling.
template <typename Tag, typename Tag::Type member>
struct MemberOf
{
    friend typename Tag::Type memberPointer (Tag) noexcept { return member; }
};

struct BufferTag
{
    using Type = juce::AudioBuffer<double> Line::*;
    friend Type memberPointer (BufferTag) noexcept;
};

struct WritePositionsTag
{
    using Type = std::vector<int> Line::*;
    friend Type memberPointer (WritePositionsTag) noexcept;
};

struct ReadPositionsTag
{
    using Type = std::vector<int> Line::*;
    friend Type memberPointer (ReadPositionsTag) noexcept;
};

struct SizeTag
{
    using Type = int Line::*;
    friend Type memberPointer (SizeTag) noexcept;
};

template struct MemberOf<BufferTag, &Line::bufferData>;
template struct MemberOf<WritePositionsTag, &Line::writePos>;
template struct MemberOf<ReadPositionsTag, &Line::readPos>;
template struct MemberOf<SizeTag, &Line::totalSize>;

// Stores samples[0..n) at positions start, start - 1, ... (wrapping below 0 to size - 1).
void storeBackwards (double* line, int size, int start, const double* samples, int n) noexcept
{
    const int first = std::min (n, start + 1);

    for (int j = 0; j < first; ++j)
        line[start - j] = samples[j];

    for (int j = first; j < n; ++j)
        line[start - j + size] = samples[j];
}

// Reads samples[0..n) from positions start, start - 1, ... (wrapping alike).
void readBackwards (const double* line, int size, int start, double* samples, int n) noexcept
{
    const int first = std::min (n, start + 1);

    for (int j = 0; j < first; ++j)
        samples[j] = line[start - j];

    for (int j = first; j < n; ++j)
        samples[j] = line[start - j + size];
}

} // namespace

bool DelayLineBlock::process (Line& line, int channel, double* samples, int numSamples, double delaySamples) noexcept
{
    if (numSamples <= 0)
        return true;

    auto& buffer = line.*memberPointer (BufferTag {});
    auto& writePositions = line.*memberPointer (WritePositionsTag {});
    auto& readPositions = line.*memberPointer (ReadPositionsTag {});
    const int size = line.*memberPointer (SizeTag {});

    if (channel < 0 || channel >= buffer.getNumChannels() || static_cast<size_t> (channel) >= writePositions.size()
        || static_cast<size_t> (channel) >= readPositions.size() || buffer.getNumSamples() != size)
        return false;

    if (! (delaySamples >= 0.0) || delaySamples > static_cast<double> (size - 1) || std::floor (delaySamples) != delaySamples)
        return false;

    const int delay = static_cast<int> (delaySamples);
    int& writePosition = writePositions[(size_t) channel];
    int& readPosition = readPositions[(size_t) channel];

    if (writePosition != readPosition || writePosition < 0 || writePosition >= size || delay + numSamples > size)
        return false;

    double* stored = buffer.getWritePointer (channel);
    storeBackwards (stored, size, writePosition, samples, numSamples);

    // At delay 0 every output is the input stored just before it. The positions lie in
    // 0..size - 1 and delay + numSamples <= size, so one wrap each is enough.
    if (delay > 0)
    {
        const int readStart = writePosition + delay;
        readBackwards (stored, size, readStart >= size ? readStart - size : readStart, samples, numSamples);
    }

    const int nextPosition = writePosition - numSamples;
    writePosition = nextPosition < 0 ? nextPosition + size : nextPosition;
    readPosition = writePosition;
    line.setDelay (delaySamples);
    return true;
}

} // namespace Karvo
