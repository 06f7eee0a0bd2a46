#pragma once

// One plug-in processor for a whole run, prepared as a host prepares it before it plays
// (48 kHz, 64-sample blocks). No block is processed, so every restore is applied at once
// on the thread that calls it, with its models built there, as before a host's first block.

#include "FuzzEnvironment.h"

#include "plugin/PluginProcessor.h"

namespace fuzzenv
{

// [message thread] Built and prepared on the first call; destroyed before JUCE goes down.
inline PluginProcessor& preparedProcessor()
{
    initialise();
    static PluginProcessor processor;
    static const bool prepared = [] {
        processor.setRateAndBufferSizeDetails (48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
        return true;
    }();
    (void) prepared;
    return processor;
}

} // namespace fuzzenv
