#include "ValueTreeStreamCheck.h"

#include <juce_core/juce_core.h>

#include <set>

namespace Karvo::Pelorin
{
namespace
{
// The markers of juce::var::writeToStream (juce_Variant.cpp); they are part of JUCE's
// stream format and cannot change without breaking every saved state.
enum VarMarker
{
    varMarkerInt = 1,
    varMarkerBoolTrue = 2,
    varMarkerBoolFalse = 3,
    varMarkerDouble = 4,
    varMarkerString = 5,
    varMarkerInt64 = 6,
    varMarkerArray = 7,
    varMarkerBinary = 8,
};

enum class TreeRead
{
    invalidTree, // the reader returns an invalid tree here and its parent stops
    validTree,
    unsafe,
};

// Every item of a well-formed stream takes at least one byte, so a count above the
// bytes left can only come from damage.
bool countFits (juce::MemoryInputStream& input, int count)
{
    return count <= 0 || (juce::int64) count <= input.getNumBytesRemaining();
}

// Mirrors juce::var::readFromStream.
bool skipVar (juce::MemoryInputStream& input, int depth)
{
    const int numBytes = input.readCompressedInt();

    if (numBytes <= 0)
        return true;

    switch (input.readByte())
    {
        case varMarkerInt: input.skipNextBytes (4); return true;
        case varMarkerInt64:
        case varMarkerDouble: input.skipNextBytes (8); return true;
        case varMarkerBoolTrue:
        case varMarkerBoolFalse: return true;

        // The reader allocates the declared size before reading.
        case varMarkerBinary:
            if (! countFits (input, numBytes - 1))
                return false;
            input.skipNextBytes (numBytes - 1);
            return true;

        case varMarkerArray:
        {
            if (depth >= maxValueTreeStreamNesting)
                return false;

            const int numItems = input.readCompressedInt();

            if (! countFits (input, numItems))
                return false;

            for (int i = 0; i < numItems; ++i)
                if (! skipVar (input, depth + 1))
                    return false;

            return true;
        }

        // Strings are read up to the declared length, at most what is left.
        case varMarkerString:
        default: input.skipNextBytes (numBytes - 1); return true;
    }
}

// Mirrors juce::ValueTree::readFromStream.
TreeRead skipTree (juce::MemoryInputStream& input, int depth)
{
    if (depth >= maxValueTreeStreamNesting)
        return TreeRead::unsafe;

    if (input.readString().isEmpty())
        return TreeRead::invalidTree;

    const int numProperties = input.readCompressedInt();

    if (numProperties < 0)
        return TreeRead::validTree; // the reader stops and keeps the bare tree

    if (! countFits (input, numProperties))
        return TreeRead::unsafe;

    // A repeated name would make the reader compare its two values; no writer repeats one.
    std::set<juce::String> names;

    for (int i = 0; i < numProperties; ++i)
    {
        const auto name = input.readString();

        if (name.isEmpty())
            continue; // an empty name has no value

        if (! names.insert (name).second || ! skipVar (input, depth + 1))
            return TreeRead::unsafe;
    }

    // The reader reserves room for the declared number of children first.
    const int numChildren = input.readCompressedInt();

    if (! countFits (input, numChildren))
        return TreeRead::unsafe;

    for (int i = 0; i < numChildren; ++i)
    {
        const auto child = skipTree (input, depth + 1);

        if (child == TreeRead::unsafe)
            return TreeRead::unsafe;

        if (child == TreeRead::invalidTree)
            break;
    }

    return TreeRead::validTree;
}
} // namespace

bool isSafeValueTreeStream (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return true;

    juce::MemoryInputStream input (data, numBytes, false);
    return skipTree (input, 0) != TreeRead::unsafe;
}

} // namespace Karvo::Pelorin
