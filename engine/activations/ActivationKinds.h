/*
 * Declares activations that share one base class, so a caller can run any of them through the same
 * apply call. Each overrides the in-place run over floats and re-exposes the base's other apply
 * overloads, which that override would otherwise hide. PReLU also overrides the matrix form,
 * because its slope depends on the row. Parameters are set in the constructor and have getters but
 * no setters.
 */
#pragma once

// The eleven activation kinds. Formulas are single precision, element by element.

#include "Activation.h"

#include <cmath>

namespace nam::activations
{

class ActivationTanh final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

class ActivationHardTanh final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

// A rational approximation of tanh; not clamped (about 1.00808 for large |x|).
class ActivationFastTanh final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
    // The scalar formula that the portable loop applies to each element; static, so it can be
    // evaluated without an object.
    static float value (float x);
};

class ActivationReLU final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

class ActivationLeakyReLU final : public Activation
{
public:
    explicit ActivationLeakyReLU (float negativeSlope) : negative_slope (negativeSlope) {}
    using Activation::apply;
    void apply (float* data, int64_t count) override;
    float get_negative_slope() const { return negative_slope; }

private:
    // Multiplies inputs that are not above zero; positive inputs pass unchanged.
    float negative_slope;
};

// One slope per channel (row) in the matrix form; element index modulo the slope count
// in the element-wise form.
class ActivationPReLU final : public Activation
{
public:
    // Takes over the list and throws std::runtime_error if it is empty.
    explicit ActivationPReLU (std::vector<float> negativeSlopes);
    using Activation::apply;
    void apply (Eigen::MatrixXf& matrix) override;
    void apply (float* data, int64_t count) override;
    const std::vector<float>& get_negative_slopes() const { return negative_slopes; }

private:
    // Holds at least one slope once the constructor has returned; both apply forms rely on that
    // for their modulo.
    std::vector<float> negative_slopes;
};

class ActivationSigmoid final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

// Computes x times the sigmoid of x; the wide kernel for it is the one called silu.
class ActivationSwish final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

class ActivationHardSwish final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

// Linear beyond each bound with that side's own slope, and the identity between them. Slopes of 0
// turn it into a plain clamp to min_val and max_val.
class ActivationLeakyHardTanh final : public Activation
{
public:
    ActivationLeakyHardTanh (float minVal, float maxVal, float minSlope, float maxSlope)
        : min_val (minVal), max_val (maxVal), min_slope (minSlope), max_slope (maxSlope) {}
    using Activation::apply;
    void apply (float* data, int64_t count) override;
    float get_min_val() const { return min_val; }
    float get_max_val() const { return max_val; }
    float get_min_slope() const { return min_slope; }
    float get_max_slope() const { return max_slope; }

private:
    // Passed to the wide kernel in this order, which matches the constructor's.
    float min_val, max_val, min_slope, max_slope;
};

class ActivationSoftsign final : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, int64_t count) override;
};

} // namespace nam::activations
