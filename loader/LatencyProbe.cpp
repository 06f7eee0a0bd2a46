/*
 * Plays one impulse through the model in fixed-size blocks, gathers output channel 0 into a single
 * recording, and then scans that recording twice, first for its peak and then for the onset. The
 * scan needs the peak of the whole recording, so it cannot start while blocks are still being
 * processed.
 */
#include "LatencyProbe.h"

#include <cmath>
#include <vector>

namespace Karvo::NeuralAmpLoader
{
namespace
{
constexpr int probeBlockSize = 64;
constexpr int probeBlocks = 32;
constexpr int recordingLength = probeBlockSize * probeBlocks;
constexpr int scanCancelInterval = 256;
} // namespace

int measureModelLatency (nam::DSP& model, const std::function<bool()>& shouldCancel)
{
    const auto cancelled = [&shouldCancel] { return shouldCancel && shouldCancel(); };

    const int inputs = model.num_input_channels();
    const int outputs = model.num_output_channels();
    if (inputs < 1 || outputs < 1)
        return -1;

    // The model works through raw channel pointers, so these vectors must keep their size while
    // the pointer lists are in use.
    std::vector<std::vector<double>> inputData (static_cast<size_t> (inputs), std::vector<double> (probeBlockSize, 0.0));
    std::vector<std::vector<double>> outputData (static_cast<size_t> (outputs), std::vector<double> (probeBlockSize, 0.0));
    std::vector<double*> inputPointers;
    std::vector<double*> outputPointers;
    for (auto& channel : inputData)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputData)
        outputPointers.push_back (channel.data());
    std::vector<double> recording (recordingLength, 0.0);

    for (int block = 0; block < probeBlocks; ++block)
    {
        if (cancelled())
            return -1;
        // Rewritten for each block, so the impulse sounds once, at sample 0 of the first block.
        for (auto& channel : inputData)
            channel[0] = block == 0 ? 1.0 : 0.0;
        model.process (inputPointers.data(), outputPointers.data(), probeBlockSize);
        if (cancelled())
            return -1;
        for (auto& channel : inputData)
            channel[0] = 0.0;
        std::copy (outputData[0].begin(), outputData[0].end(), recording.begin() + block * probeBlockSize);
    }

    double peak = 0.0;
    for (const double value : recording)
        peak = std::max (peak, std::abs (value));
    if (peak <= 0.0)
        return -1;

    // Scaling by the peak makes the result independent of the model's output level. An onset at
    // sample 5 of block 2 gives 2 * 64 + 5 = 133.
    const double threshold = 0.01 * peak;
    for (int i = 0; i < recordingLength; ++i)
    {
        if (i % scanCancelInterval == 0 && cancelled())
            return -1;
        if (std::abs (recording[static_cast<size_t> (i)]) >= threshold)
            return i;
    }
    return -1;
}

} // namespace Karvo::NeuralAmpLoader
