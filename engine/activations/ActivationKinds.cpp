/*
 * Applies each activation in place to a run of floats. A kind first asks for the wide kernel
 * table; when that is not null, its kernel does the whole run and the method returns, otherwise a
 * scalar loop does it. PReLU is the exception: it goes straight to its loops, picking a slope by
 * position. Only the data changes, so the slopes and bounds set at construction serve every later
 * call.
 */
#include "ActivationKinds.h"

#include "engine/kernels/WideKernels.h"

#include <algorithm>
#include <stdexcept>

// Each kind hands its run to the wide kernel when the CPU has one (Tanh, Sigmoid and
// SiLU then differ from the standard library by a few ulp at most, see
// VectorMathAvx2.h; the other kinds give the same bits); the loops below are the
// portable route and the reference.

namespace nam::activations
{

void ActivationTanh::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->tanh (data, count);
    for (int64_t i = 0; i < count; ++i)
        data[i] = std::tanh (data[i]);
}

void ActivationHardTanh::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->hard_tanh (data, count);
    for (int64_t i = 0; i < count; ++i)
    {
        // Both comparisons are false for NaN, so NaN passes through unclamped. An input of 2.5
        // stays 2.5 here and becomes 1 on the next line.
        const float t = -1.0f > data[i] ? -1.0f : data[i];
        data[i] = 1.0f < t ? 1.0f : t;
    }
}

float ActivationFastTanh::value (float x)
{
    const float a = std::fabs (x);
    const float q = x * x;
    // The closing factor x carries the sign; the rest depends on |x| and x * x alone, so value
    // (-x) is -value (x).
    const float numerator = ((a * 0.82122666f + 0.89322984f) * q + (a * 2.4555075f + 2.4555075f)) * x;
    // Neither term of the sum before the last constant can be negative, so the denominator is at
    // least 2.4450665 and x = 0 gives 0.
    const float denominator = std::fabs (x * 0.8146427f * a + x) * (q + 2.4450665f) + 2.4450665f;
    return numerator / denominator;
}

void ActivationFastTanh::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->fast_tanh (data, count);
    for (int64_t i = 0; i < count; ++i)
        data[i] = value (data[i]);
}

void ActivationReLU::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->relu (data, count);
    // NaN fails the comparison and comes out as 0, unlike in the leaky kinds.
    for (int64_t i = 0; i < count; ++i)
        data[i] = data[i] > 0.0f ? data[i] : 0.0f;
}

void ActivationLeakyReLU::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->leaky_relu (data, count, negative_slope);
    // Zero and NaN take the slope branch, where NaN stays NaN. With a slope of 0.01, -2 becomes
    // -0.02.
    for (int64_t i = 0; i < count; ++i)
        data[i] = 0.0f < data[i] ? data[i] : negative_slope * data[i];
}

ActivationPReLU::ActivationPReLU (std::vector<float> negativeSlopes) : negative_slopes (std::move (negativeSlopes))
{
    // Both apply forms take an index modulo the slope count, which an empty list would make a
    // division by zero. The test reads the member because the parameter has been moved from.
    if (negative_slopes.empty())
        throw std::runtime_error ("PReLU activation needs at least one negative slope");
}

void ActivationPReLU::apply (Eigen::MatrixXf& matrix)
{
    const auto slopeCount = static_cast<Eigen::Index> (negative_slopes.size());
    for (Eigen::Index column = 0; column < matrix.cols(); ++column)
        for (Eigen::Index row = 0; row < matrix.rows(); ++row)
        {
            float& x = matrix (row, column);
            // With three slopes, row 4 uses slope 1; every column starts again at slope 0.
            x = 0.0f < x ? x : negative_slopes[static_cast<size_t> (row % slopeCount)] * x;
        }
}

void ActivationPReLU::apply (float* data, int64_t count)
{
    // The index starts at 0 on each call, so a run cut into pieces keeps its slopes only if the
    // cuts fall on multiples of the slope count.
    const auto slopeCount = static_cast<int64_t> (negative_slopes.size());
    for (int64_t i = 0; i < count; ++i)
        data[i] = 0.0f < data[i] ? data[i] : negative_slopes[static_cast<size_t> (i % slopeCount)] * data[i];
}

void ActivationSigmoid::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->sigmoid (data, count);
    // For x = -100 the exponential overflows to infinity and the quotient is 0, not NaN.
    for (int64_t i = 0; i < count; ++i)
        data[i] = 1.0f / (std::exp (-data[i]) + 1.0f);
}

void ActivationSwish::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->silu (data, count);
    for (int64_t i = 0; i < count; ++i)
        data[i] = (1.0f / (std::exp (-data[i]) + 1.0f)) * data[i];
}

void ActivationHardSwish::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->hard_swish (data, count);
    for (int64_t i = 0; i < count; ++i)
    {
        const float x = data[i];
        float h = std::min (6.0f, x + 3.0f);
        // The min caps only the top, so x = -4 leaves h at -1 until this sets it to 0. For x = 1,
        // h is 4 and the result about 0.667.
        if (x + 3.0f < 0.0f)
            h = 0.0f;
        data[i] = (h * x) * 0.16666667f;
    }
}

void ActivationLeakyHardTanh::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->leaky_hard_tanh (data, count, min_val, max_val, min_slope, max_slope);
    // Values within the bounds, and NaN, are left unwritten. With min_val -1 and min_slope 0.1, -3
    // becomes -2 * 0.1 - 1 = -1.2, and the curve meets the bound without a jump.
    for (int64_t i = 0; i < count; ++i)
    {
        const float x = data[i];
        if (x < min_val)
            data[i] = (x - min_val) * min_slope + min_val;
        else if (x > max_val)
            data[i] = (x - max_val) * max_slope + max_val;
    }
}

void ActivationSoftsign::apply (float* data, int64_t count)
{
    if (const auto* wide = kernels::wide_kernels())
        return wide->softsign (data, count);
    for (int64_t i = 0; i < count; ++i)
        data[i] = data[i] / (std::fabs (data[i]) + 1.0f);
}

} // namespace nam::activations
