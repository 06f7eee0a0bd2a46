#pragma once

// Element-wise activation functions of the networks.
//
// A model file names an activation by a bare name ("Tanh") or by an object with
// parameters ({"type": "LeakyReLU", "negative_slope": 0.2}). Parameter-free kinds
// are process-wide singletons shared by every model; parameterised ones are made
// per layer. Activations hold no scratch state, so one object may be applied by
// several threads at once.

#include <Eigen/Dense>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam::activations
{

enum class ActivationType
{
    Tanh = 0,
    Hardtanh = 1,
    Fasttanh = 2,
    ReLU = 3,
    LeakyReLU = 4,
    PReLU = 5,
    Sigmoid = 6,
    SiLU = 7,
    Hardswish = 8,
    LeakyHardtanh = 9,
    Softsign = 10
};

struct ActivationConfig
{
    ActivationType type = ActivationType::Tanh;
    std::optional<float> negative_slope;
    std::optional<std::vector<float>> negative_slopes;
    std::optional<float> min_val;
    std::optional<float> max_val;
    std::optional<float> min_slope;
    std::optional<float> max_slope;
};

class Activation
{
public:
    virtual ~Activation() = default;

    // In place over the whole column-major matrix.
    virtual void apply (Eigen::MatrixXf& matrix) { apply (matrix.data(), static_cast<int64_t> (matrix.rows() * matrix.cols())); }

    // In place over a block; the block must be contiguous (whole columns).
    virtual void apply (Eigen::Block<Eigen::MatrixXf> block) { apply (block.data(), static_cast<int64_t> (block.rows() * block.cols())); }
    virtual void apply (Eigen::Block<Eigen::MatrixXf, -1, -1, true> block) { apply (block.data(), static_cast<int64_t> (block.rows() * block.cols())); }

    // In place over count floats; nothing for a count below 1.
    virtual void apply (float* data, int64_t count) = 0;
};

// Reads a bare name or an object; throws "Unknown activation type: <name>" or
// "Invalid activation config: expected string or object".
ActivationConfig parse_activation_config (const nlohmann::json& value);

// The memory one copy of `config` takes, its slope list included: a reader that repeats a
// configuration for every layer charges it (ModelMemory.h) before making the copies.
std::size_t config_bytes (const ActivationConfig& config);

// A shared singleton for the parameter-free kinds, a new object for parameterised ones;
// a PReLU's copy of its slope list is charged before it is made.
std::shared_ptr<Activation> make_activation (const ActivationConfig& config);

// A shared pointer to a process-wide object that is never deleted.
template <typename Kind>
std::shared_ptr<Activation> make_singleton_ptr (Kind& object)
{
    return std::shared_ptr<Activation> (&object, [] (Activation*) {});
}

// The registry entry of a registry name, or null.
std::shared_ptr<Activation> get_registered_activation (const std::string& name);

// Builds the registry of named singletons once; later calls do nothing.
void initialise_activation_registry();

} // namespace nam::activations
