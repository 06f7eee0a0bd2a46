#pragma once

// Turns the bytes of a ".nam" file into a ready-to-play ResamplingNamDSP, off the audio
// thread: parse and version-check, measure the model's latency on a probe instance,
// choose the loudness gain, build the played network (at the requested slimmable size),
// insist on mono, keep the latency calibration, and prepare the converter for the
// engine's current host rate when it has one.

#include "ModelTextBound.h"
#include "ResamplingNamDSP.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Karvo::NeuralAmpLoader
{

class Engine;

// [loader thread] The new object, or null when modelData is empty, shouldCancel answered
// true (it is polled between the steps and during the latency probe; an empty function
// never cancels) or anything failed (the reason is not kept); a text larger than
// maxModelTextBytes fails before it is parsed, one holding more than four million values
// besides its top-level weights (which are read straight into floats) fails while it is
// parsed, and a model whose sizes need more memory than the engine's bound fails before
// that memory is allocated (engine/ModelMemory.h). slimmableSize between 0.0
// and 1.0 inclusive selects a model size; any other value (callers use -1.0) selects none.
// Reads only the engine's hostSampleRate and hostBlockSize.
std::unique_ptr<ResamplingNamDSP> loadResamplingNamDSP (const Engine& engine,
                                                        const juce::MemoryBlock& modelData,
                                                        const std::function<bool()>& shouldCancel,
                                                        double slimmableSize);

} // namespace Karvo::NeuralAmpLoader
