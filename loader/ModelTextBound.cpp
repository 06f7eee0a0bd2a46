#include "ModelTextBound.h"

namespace Karvo::NeuralAmpLoader
{

juce::MemoryBlock readModelFileWithinBound (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (file.isDirectory())
        return bytes;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return bytes;

    stream.readIntoMemoryBlock (bytes, (ssize_t) maxModelTextBytes + 1);
    return bytes;
}

} // namespace Karvo::NeuralAmpLoader
