#pragma once

#include "reference/Activation.h"
#include "reference/Conv.h"
#include "reference/Signal.h"
#include "reference/WaveNetParams.h"
#include "reference/WeightReader.h"

#include <vector>

namespace reference
{
// The head after the last layer array: per stage, activation then convolution
// (bias, dilation 1); no activation after the last stage.
class PostStackHead
{
public:
    explicit PostStackHead(const PostStackHeadParams& params);

    // Reads each stage's kernel then bias; the last stage's values scale the output.
    void readWeights(WeightReader& reader);
    Signal process(Signal input) const;

    int outChannels() const { return stages_.back().outChannels(); }
    // Sum over stages of (kernel size - 1).
    int span() const;

private:
    Activation activation_;
    std::vector<Conv> stages_;
};
} // namespace reference
