#pragma once

// Small helpers shared by the engine tests.

#include "engine/DSP.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace enginetest
{

using json = nlohmann::json;

// The message of whatever `action` throws, or "<no exception>".
inline std::string thrownMessage (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "<no exception>";
}

// A complete model object around a config.
inline json modelObject (const std::string& architecture, json config, std::vector<float> weights, double sampleRate = 48000.0)
{
    json model = { { "version", "0.5.4" }, { "architecture", architecture }, { "config", std::move (config) }, { "weights", weights } };
    if (sampleRate > 0.0)
        model["sample_rate"] = sampleRate;
    return model;
}

// Runs a whole mono signal through a model in blocks of blockSize frames.
inline std::vector<double> processInBlocks (nam::DSP& model, const std::vector<double>& input, int blockSize)
{
    std::vector<double> output (input.size());
    std::vector<double> in (static_cast<size_t> (blockSize)), out (static_cast<size_t> (blockSize));
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize))
    {
        const size_t frames = std::min (static_cast<size_t> (blockSize), input.size() - start);
        std::copy (input.begin() + static_cast<long> (start), input.begin() + static_cast<long> (start + frames), in.begin());
        double* inputs[] = { in.data() };
        double* outputs[] = { out.data() };
        model.process (inputs, outputs, static_cast<int> (frames));
        std::copy (out.begin(), out.begin() + static_cast<long> (frames), output.begin() + static_cast<long> (start));
    }
    return output;
}

// Runs every channel of a signal through a model in blocks of blockSize frames; the
// result has outChannels channels.
inline std::vector<std::vector<double>> runModel (nam::DSP& model, std::vector<std::vector<double>> input, int outChannels, int blockSize)
{
    const size_t frames = input[0].size();
    std::vector<std::vector<double>> output (static_cast<size_t> (outChannels), std::vector<double> (frames));
    for (size_t start = 0; start < frames; start += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (frames - start, static_cast<size_t> (blockSize)));
        std::vector<double*> in, out;
        for (auto& channel : input)
            in.push_back (channel.data() + start);
        for (auto& channel : output)
            out.push_back (channel.data() + start);
        model.process (in.data(), out.data(), n);
    }
    return output;
}

// Whether a silent expected signal is a fault of the comparison (the default: two silent
// outputs would otherwise match whatever the code under test did) or what the caller means.
enum class ExpectedSilence
{
    refused,
    allowed
};

// sqrt(sum (a-b)^2 / sum b^2). Signals of different lengths, and a silent expected signal
// unless the caller allows it (then the plain root of the summed squared error), fail the
// test and return infinity, so that no bound can pass them.
inline double relativeRms (const std::vector<double>& actual, const std::vector<double>& expected,
                           ExpectedSilence silence = ExpectedSilence::refused)
{
    if (actual.size() != expected.size())
    {
        ADD_FAILURE() << "relativeRms: " << actual.size() << " samples compared with " << expected.size();
        return std::numeric_limits<double>::infinity();
    }
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        error += (actual[i] - expected[i]) * (actual[i] - expected[i]);
        energy += expected[i] * expected[i];
    }
    if (energy == 0.0)
    {
        if (silence == ExpectedSilence::allowed)
            return std::sqrt (error);
        ADD_FAILURE() << "relativeRms: the expected signal is silent (" << expected.size() << " samples)";
        return std::numeric_limits<double>::infinity();
    }
    return std::sqrt (error / energy);
}

// A deterministic test signal: a chirp-like mix at half scale with a little noise.
inline std::vector<double> testSignal (size_t length, unsigned seed = 1)
{
    std::vector<double> signal (length);
    unsigned state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double> (state >> 8) / static_cast<double> (1u << 24)) - 0.5;
        const double t = static_cast<double> (i) / 48000.0;
        signal[i] = 0.4 * std::sin (2.0 * M_PI * (80.0 + 400.0 * t) * t) + 0.05 * noise;
    }
    return signal;
}

} // namespace enginetest
