/*
 * Reads a regular file into memory up to a limit.
 */
#include "ModelTextBound.h"

#include "loader/RegularFile.h"

namespace Karvo::NeuralAmpLoader
{

juce::MemoryBlock readFileUpTo (const juce::File& file, juce::int64 largest)
{
    juce::MemoryBlock bytes;
    if (! Karvo::Pelorin::isRegularFile (file))
        return bytes;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return bytes;

    // The extra byte tells a file over the limit from one exactly at it.
    stream.readIntoMemoryBlock (bytes, largest < 0 ? -1 : (ssize_t) largest + 1);
    return bytes;
}

} // namespace Karvo::NeuralAmpLoader
