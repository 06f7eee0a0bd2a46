#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <vector>

namespace reference
{
// One element-wise activation with its parameters, evaluated in double precision
// from the textbook formula of each kind. Parameters are rounded to float first,
// as a model file's values are.
class Activation
{
public:
    enum class Type
    {
        Tanh,
        Hardtanh,
        Fasttanh,
        ReLU,
        LeakyReLU,
        PReLU,
        Sigmoid,
        SiLU,
        Hardswish,
        LeakyHardtanh,
        Softsign,
    };

    // Reads a bare name ("Tanh") or an object ({"type": "LeakyReLU", "negative_slope": 0.2});
    // throws std::runtime_error for unknown names and malformed values.
    static Activation parse(const nlohmann::json& value);
    // The parameter-free kinds and the parameterised ones with their defaults.
    static Activation ofType(Type type);

    // y for x; `channel` is the row of the signal (only PReLU's slope depends on it).
    double apply(double x, std::size_t channel) const;

    Type type() const { return type_; }

private:
    explicit Activation(Type type) : type_(type) {}

    Type type_;
    double negativeSlope_ = static_cast<double>(0.01f);
    std::vector<double> negativeSlopes_{static_cast<double>(0.01f)};
    double minVal_ = -1.0;
    double maxVal_ = 1.0;
    double minSlope_ = static_cast<double>(0.01f);
    double maxSlope_ = static_cast<double>(0.01f);
};
} // namespace reference
