#pragma once

#include <cstddef>
#include <string>

namespace reference
{
// What a run of consecutive values in a model's flat weight list is for. The
// test-model generator picks a distribution per role, so the roles say what a
// trained network would hold there.
enum class WeightRole
{
    Kernel,            // a convolution or mixing matrix feeding a non-linearity
    ResidualKernel,    // a layer1x1 matrix added to the residual stream
    FilmKernel,        // the matrix of a FiLM block's conditioning 1x1
    Bias,              // an additive bias
    FilmScaleBias,     // bias of the scale rows of a FiLM block (near 1 in practice)
    FilmShiftBias,     // bias of the shift rows of a FiLM block
    HeadScale,         // WaveNet's learned output scale
    BatchNormMean,     // running mean
    BatchNormVariance, // running variance (positive)
    BatchNormWeight,   // affine weight
    BatchNormBias,     // affine bias
    BatchNormEpsilon,  // epsilon (small and positive)
    RecurrentKernel,   // LSTM gate matrix
    RecurrentBias,     // LSTM gate bias
    InitialState,      // LSTM initial hidden or cell state
    OutputKernel,      // final linear head matrix
    OutputBias,        // final linear head bias
};

// One run of the weight list, in list order.
struct WeightSegment
{
    std::string name;          // where it goes, e.g. "array0.layer2.conv.kernel"
    WeightRole role = WeightRole::Kernel;
    std::size_t count = 0;     // number of values
    int fanIn = 1;             // inputs that each output of this run sums over (matrices)
    bool scalesOutput = false; // multiplying every value of all such runs by c multiplies the model's output by c
};
} // namespace reference
