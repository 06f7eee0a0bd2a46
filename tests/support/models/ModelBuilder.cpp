/*
 * Assembles a complete model object from a config and a seed, then optionally sets its loudness.
 * The weight layout drives both steps: it shapes the generated weights and marks the runs that
 * scaleOutput may change. In between, outputPeak runs the reference model on a probe signal to
 * measure the level.
 */
#include "models/ModelBuilder.h"

#include "models/ProbeSignal.h"
#include "models/WeightGenerator.h"
#include "reference/ModelFactory.h"

#include <cmath>
#include <stdexcept>

namespace testmodels
{
namespace
{
constexpr std::size_t probeFrames = 8192;

double outputPeak(const nlohmann::json& model)
{
    const auto reference = reference::makeModel(model);
    const reference::Signal output = reference->process(probeSignal(reference->inChannels(), probeFrames));
    double peak = 0.0;
    for (const auto& channel : output)
        for (const double value : channel)
        {
            // Checked before the maximum, because std::max(peak, NaN) returns peak and would hide
            // the bad sample.
            if (!std::isfinite(value))
                throw std::runtime_error("testmodels: generated model gives a non-finite output");
            peak = std::max(peak, std::fabs(value));
        }
    return peak;
}

// Multiplies every run that scales the output by 2^exponent.
void scaleOutput(nlohmann::json& model, const std::vector<reference::WeightSegment>& layout, int exponent)
{
    nlohmann::json& weights = model["weights"];
    std::size_t position = 0;
    for (const reference::WeightSegment& segment : layout)
    {
        if (segment.scalesOutput)
            for (std::size_t i = position; i < position + segment.count; ++i)
                weights[i] = std::ldexp(weights[i].get<double>(), exponent);
        // Advances past unscaled runs too, so position stays in step with the flat weight list.
        position += segment.count;
    }
}
} // namespace

nlohmann::json makeModel(const std::string& architecture, const nlohmann::json& config, std::uint32_t seed,
                         const ModelOptions& options)
{
    nlohmann::json model = nlohmann::json::object();
    model["version"] = "0.5.4";
    model["architecture"] = architecture;
    model["config"] = config;
    if (options.sampleRate)
        model["sample_rate"] = *options.sampleRate;

    // Runs before "weights" exists, so the layout has to come from the fields set above.
    const std::vector<reference::WeightSegment> layout = reference::weightLayout(model);
    model["weights"] = generateWeights(layout, seed);

    nlohmann::json metadata = nlohmann::json::object();
    if (!options.name.empty())
        metadata["name"] = options.name;
    metadata["generator"] = "pelorin test-model generator";
    metadata["seed"] = seed;
    model["metadata"] = metadata;

    bool scalable = false;
    for (const reference::WeightSegment& segment : layout)
        scalable = scalable || segment.scalesOutput;
    // Returning here also skips the probe run, and with it the check for non-finite output.
    if (!options.normalise || !scalable)
        return model;
    const double peak = outputPeak(model);
    // A silent model keeps its weights, as 0.5 / 0 has no usable exponent. Otherwise, where output
    // follows the scaled weights linearly, the peak lands above 0.25 and at most at 0.5: a peak of
    // 3 gives e = -2, a factor of 1/8 and a new peak of 0.375.
    if (peak > 0.0)
    {
        // frexp gives 0.5 / peak = m * 2^e with m in [0.5, 1), so 2^(e - 1) <= 0.5 / peak.
        int e = 0;
        std::frexp(0.5 / peak, &e);
        scaleOutput(model, layout, e - 1);
    }
    return model;
}
} // namespace testmodels
