#pragma once

#include "reference/Signal.h"
#include "reference/WeightReader.h"

#include <string>
#include <vector>

namespace reference
{
// A causal dilated 1-D convolution with optional groups and bias; kernel size 1
// makes it a pointwise (1x1) layer. Whole signals start from silence:
//   y[t] = sum over k of W_k x[t - (K - 1 - k) * dilation] + b,  x[t < 0] = 0.
// Grouped weights are kept as full matrices with zeros outside the diagonal
// blocks; the depthwise case (in == out == groups) is just G groups of 1 x 1.
class Conv
{
public:
    // Throws std::runtime_error for non-positive sizes or channels not divisible by `groups`.
    Conv(int inChannels, int outChannels, int kernelSize, int dilation, int groups, bool bias);

    // Reads the kernel in file order: group, output row, input column, tap (tap fastest).
    void readKernel(WeightReader& reader, const std::string& name, WeightRole role, bool scalesOutput = false);
    // Reads out_channels bias values (no-op without bias).
    void readBias(WeightReader& reader, const std::string& name, WeightRole role = WeightRole::Bias,
                  bool scalesOutput = false);
    // readKernel with role Kernel then readBias.
    void readWeights(WeightReader& reader, const std::string& name, WeightRole kernelRole = WeightRole::Kernel);
    // Replaces the bias (for callers that read it in parts); size must be out_channels.
    void setBias(std::vector<double> bias);

    // Convolves the first in_channels rows of `input` over its whole length.
    Signal apply(const Signal& input) const;

    int inChannels() const { return in_; }
    int outChannels() const { return out_; }
    int kernelSize() const { return kernelSize_; }
    int dilation() const { return dilation_; }
    int groups() const { return groups_; }
    // (kernel size - 1) * dilation: how far back the taps reach.
    int span() const { return (kernelSize_ - 1) * dilation_; }
    // weight(tap, out, in), zero outside the group blocks.
    double weight(int tap, int out, int in) const { return taps_[tap][out][in]; }
    const std::vector<double>& bias() const { return bias_; }

private:
    int in_;
    int out_;
    int kernelSize_;
    int dilation_;
    int groups_;
    bool hasBias_;
    std::vector<std::vector<std::vector<double>>> taps_; // [tap][out][in]
    std::vector<double> bias_;
};
} // namespace reference
