/*
 * Applies a chain of activation and convolution stages to a signal, one stage per kernel size. The
 * constructor sets the stage widths, and readWeights must fill the stages in the same order before
 * process runs.
 */
#include "reference/PostStackHead.h"

#include <stdexcept>
#include <string>

namespace reference
{
PostStackHead::PostStackHead(const PostStackHeadParams& p) : activation_(p.activation)
{
    for (std::size_t i = 0; i < p.kernelSizes.size(); ++i)
    {
        if (p.kernelSizes[i] < 1)
            throw std::runtime_error("reference: post-stack head kernel sizes must be >= 1");
        // With 8 inputs, 4 channels, 1 output and two kernels, the stages are 8 to 4 and 4 to 1. A
        // single stage goes straight from 8 to 1.
        const int in = i == 0 ? p.inChannels : p.channels;
        const int out = i + 1 == p.kernelSizes.size() ? p.outChannels : p.channels;
        stages_.emplace_back(in, out, p.kernelSizes[i], 1, 1, true);
    }
}

void PostStackHead::readWeights(WeightReader& reader)
{
    for (std::size_t i = 0; i < stages_.size(); ++i)
    {
        const bool last = i + 1 == stages_.size();
        const std::string name = "head.stage" + std::to_string(i);
        stages_[i].readKernel(reader, name + ".kernel", last ? WeightRole::OutputKernel : WeightRole::Kernel, last);
        stages_[i].readBias(reader, name + ".bias", last ? WeightRole::OutputBias : WeightRole::Bias, last);
    }
}

Signal PostStackHead::process(Signal x) const
{
    for (const Conv& stage : stages_)
    {
        // Overwrites the by-value copy, leaving the caller's signal intact. The row index goes
        // along with each value.
        for (std::size_t r = 0; r < x.size(); ++r)
            for (double& value : x[r])
                value = activation_.apply(value, r);
        x = stage.apply(x);
    }
    return x;
}

int PostStackHead::span() const
{
    int total = 0;
    for (const Conv& stage : stages_)
        total += stage.span();
    return total;
}
} // namespace reference
