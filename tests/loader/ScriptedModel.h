#pragma once

// A mono nam::DSP whose output is a chosen function of its input sample, and which
// records how it is called.

#include "engine/DSP.h"

#include <functional>

namespace loadertest
{

class ScriptedModel : public nam::DSP
{
public:
    explicit ScriptedModel (double expectedSampleRate = 48000.0) : nam::DSP (1, 1, expectedSampleRate) {}

    void process (double** input, double** output, int num_frames) override
    {
        ++processCalls;
        lastFrameCount = num_frames;
        for (int t = 0; t < num_frames; ++t)
            output[0][t] = transfer (input[0][t], t);
    }

    void reset (double sample_rate, int max_buffer_size) override
    {
        resetRate = sample_rate;
        resetBlockSize = max_buffer_size;
        warmUpFlagAtReset = get_warm_up_on_reset();
        nam::DSP::reset (sample_rate, max_buffer_size);
    }

    // Output sample from input sample and its index in the block.
    std::function<double (double, int)> transfer = [] (double x, int) { return x; };
    int processCalls = 0;
    int lastFrameCount = -1;
    double resetRate = 0.0;
    int resetBlockSize = 0;
    bool warmUpFlagAtReset = false;
};

} // namespace loadertest
