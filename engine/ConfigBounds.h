#pragma once

// Bounds on what a model file may ask of the engine, checked before anything is built.
// Model files come from other people: a configuration number read as an int from a value
// outside the int range is undefined behaviour (1e10) or wraps to another value
// (4294967297 reads as 1), and an LSTM warms up for half a second of its rate at every
// reset, so a huge rate makes each reset run for minutes. (Sizes within the int range are
// judged against the weight list by each architecture, before it allocates.)

#include <nlohmann/json.hpp>

namespace nam
{

// The highest sample rate a model file may declare, in Hz (above every real audio rate).
inline constexpr double max_model_sample_rate = 768000.0;

// How deep a model object may nest objects and arrays, itself counted as the first level:
// as deep as the loader lets a model file's text nest. Copies of a JSON tree recurse once
// per level.
inline constexpr int max_model_nesting = 64;

// Configuration numbers are read as 32-bit ints.
inline constexpr double max_config_magnitude = 2147483647.0;

// Throws std::runtime_error when a number anywhere in `config` outside a nested model's
// "weights" and "metadata" is larger in magnitude than max_config_magnitude. Walks without recursion.
void check_config_numbers (const nlohmann::json& config);

// Throws std::runtime_error when `model` nests deeper than max_model_nesting. Walks
// without recursion, so a tree of any depth is judged before anything copies it.
void check_model_nesting (const nlohmann::json& model);

// Throws std::runtime_error when a declared rate is above max_model_sample_rate.
void check_model_sample_rate (double sample_rate);

} // namespace nam
