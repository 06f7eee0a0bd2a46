#pragma once

// What a model slot was last asked to hold, kept for the rig's state while the load is
// still on its way: the slot engine only learns the bytes once the model is built, and a
// state saved in between must still carry them.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

struct ModelRecord
{
    // The model file; empty for a load from memory.
    juce::File file;
    // The file's bytes; empty until known (a file load fills them on the loader thread).
    juce::MemoryBlock data;
    juce::String name;
    double slimmableSize = -1.0;
    bool usesLiteParameter = false;
    // The file existed as a regular file when the load was asked for (for a load from
    // memory: the bytes are not empty). A record without it is not used.
    bool fileExists = false;
};

} // namespace Karvo::Pelorin
