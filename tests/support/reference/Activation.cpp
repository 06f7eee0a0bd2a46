/*
 * Reads an activation function from JSON and evaluates it one sample at a time. Parsing looks the
 * type up by name, then overwrites the default parameters with those the object supplies for that
 * type. Evaluation switches on the stored type and changes nothing, so one object can serve many
 * channels and signals.
 */
#include "reference/Activation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace reference
{
namespace
{
// Two spellings of the leaky hard tanh lead to the same type. The table is built on first use and
// then shared.
const std::map<std::string, Activation::Type>& nameTable()
{
    static const std::map<std::string, Activation::Type> table{
        {"Tanh", Activation::Type::Tanh},
        {"Hardtanh", Activation::Type::Hardtanh},
        {"Fasttanh", Activation::Type::Fasttanh},
        {"ReLU", Activation::Type::ReLU},
        {"LeakyReLU", Activation::Type::LeakyReLU},
        {"PReLU", Activation::Type::PReLU},
        {"Sigmoid", Activation::Type::Sigmoid},
        {"SiLU", Activation::Type::SiLU},
        {"Hardswish", Activation::Type::Hardswish},
        {"LeakyHardtanh", Activation::Type::LeakyHardtanh},
        {"LeakyHardTanh", Activation::Type::LeakyHardtanh},
        {"Softsign", Activation::Type::Softsign},
    };
    return table;
}

// The match is exact and case-sensitive, so "tanh" is rejected while "Tanh" is found.
Activation::Type lookUp(const std::string& name)
{
    const auto found = nameTable().find(name);
    if (found == nameTable().end())
        throw std::runtime_error("reference: unknown activation type: " + name);
    return found->second;
}

// File parameters are single precision.
double asFloat(const nlohmann::json& value)
{
    return static_cast<double>(value.get<float>());
}

// The constants of the rational tanh approximation, each the float nearest its decimal.
constexpr double f(float value)
{
    return static_cast<double>(value);
}

double sigmoid(double x)
{
    // For a very negative x the exponential overflows to infinity and the quotient becomes 0, the
    // correct limit.
    return 1.0 / (std::exp(-x) + 1.0);
}
} // namespace

Activation Activation::ofType(Type type)
{
    return Activation(type);
}

Activation Activation::parse(const nlohmann::json& value)
{
    if (value.is_string())
        return Activation(lookUp(value.get<std::string>()));
    if (!value.is_object())
        throw std::runtime_error("reference: activation must be a string or an object");
    if (!value.contains("type"))
        throw std::runtime_error("reference: activation object without \"type\"");

    Activation activation(lookUp(value.at("type").get<std::string>()));
    // A parameter missing from the object keeps its member default, and keys the type does not use
    // are ignored.
    switch (activation.type_)
    {
    case Type::LeakyReLU:
        if (value.contains("negative_slope"))
            activation.negativeSlope_ = asFloat(value.at("negative_slope"));
        break;
    case Type::PReLU:
        // A single slope takes precedence when both keys are present. It becomes a list of one,
        // which all channels then share.
        if (value.contains("negative_slope"))
            activation.negativeSlopes_ = {asFloat(value.at("negative_slope"))};
        else if (value.contains("negative_slopes"))
        {
            activation.negativeSlopes_.clear();
            for (const float slope : value.at("negative_slopes").get<std::vector<float>>())
                activation.negativeSlopes_.push_back(static_cast<double>(slope));
            // An empty list would make apply take a remainder by zero.
            if (activation.negativeSlopes_.empty())
                throw std::runtime_error("reference: PReLU with an empty negative_slopes list");
        }
        break;
    case Type::LeakyHardtanh:
        if (value.contains("min_val"))
            activation.minVal_ = asFloat(value.at("min_val"));
        if (value.contains("max_val"))
            activation.maxVal_ = asFloat(value.at("max_val"));
        if (value.contains("min_slope"))
            activation.minSlope_ = asFloat(value.at("min_slope"));
        if (value.contains("max_slope"))
            activation.maxSlope_ = asFloat(value.at("max_slope"));
        break;
    default:
        break;
    }
    return activation;
}

double Activation::apply(double x, std::size_t channel) const
{
    switch (type_)
    {
    case Type::Tanh:
        return std::tanh(x);
    case Type::Hardtanh:
    {
        // Both comparisons are false for NaN, so NaN passes through instead of being clamped.
        const double t = (-1.0 > x) ? -1.0 : x;
        return (1.0 < t) ? 1.0 : t;
    }
    case Type::Fasttanh:
    {
        const double a = std::fabs(x);
        const double q = x * x;
        // The bracketed factor depends only on |x|, so multiplying by x makes the result odd. The
        // denominator is at least about 2.445 and cannot reach zero. For x = 1 the quotient is
        // about 6.6255 / 8.6966 = 0.7618, against 0.7616 for the true tanh.
        const double numerator = ((a * f(0.82122666f) + f(0.89322984f)) * q + (a * f(2.4555075f) + f(2.4555075f))) * x;
        const double denominator = std::fabs(x * f(0.8146427f) * a + x) * (q + f(2.4450665f)) + f(2.4450665f);
        return numerator / denominator;
    }
    case Type::ReLU:
        // NaN fails the comparison and gives 0, whereas the leaky kinds propagate it.
        return x > 0.0 ? x : 0.0;
    case Type::LeakyReLU:
        return 0.0 < x ? x : negativeSlope_ * x;
    case Type::PReLU:
        // Channels beyond the list wrap round: with three slopes, channel 4 uses slope 1.
        return 0.0 < x ? x : negativeSlopes_[channel % negativeSlopes_.size()] * x;
    case Type::Sigmoid:
        return sigmoid(x);
    case Type::SiLU:
        return sigmoid(x) * x;
    case Type::Hardswish:
    {
        // h is x + 3 limited to the range 0 to 6. For x = 1 it is 4 and the result about 0.667;
        // for x = 5 it is 6 and the result about 5.
        double h = std::min(6.0, x + 3.0);
        if (x + 3.0 < 0.0)
            h = 0.0;
        return (h * x) * f(0.16666667f);
    }
    case Type::LeakyHardtanh:
        // Outside the limits the line continues from the limit itself, so there is no jump. With
        // the defaults, x = 2 gives 1.01 and x = -3 gives -1.02.
        if (x < minVal_)
            return (x - minVal_) * minSlope_ + minVal_;
        if (x > maxVal_)
            return (x - maxVal_) * maxSlope_ + maxVal_;
        return x;
    case Type::Softsign:
        return x / (std::fabs(x) + 1.0);
    }
    // Each enumerator returns above, so only a type added without a case gets here.
    throw std::logic_error("reference: unhandled activation type");
}
} // namespace reference
