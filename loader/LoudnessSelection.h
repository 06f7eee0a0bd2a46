#pragma once

// The loudness of the network that will actually play at the requested size, read from
// a ".nam" file's metadata, and the normalising gain it gives.
//
// The walk goes down through containers to the submodel the size chooses. The result is
// the innermost chosen model's own valid loudness; failing that, the loudness of the
// nearest enclosing container whose chosen submodel is its last (full-size) one; and
// none for a slimmable WaveNet that the size cuts down, because a file's loudness
// describes its full network. Malformed JSON ends the walk with what was found so far.

#include <nlohmann/json.hpp>

#include <optional>

namespace Karvo::NeuralAmpLoader
{

// [loader thread] The loudness to normalise with; slimmableSize outside [0, 1] asks for no size.
std::optional<double> selectLoudness (const nlohmann::json& root, double slimmableSize);

// Linear gain for a loudness: 10^(clamp(-18 - loudness, -60, +18) / 20); 1.0 without one.
double loudnessGainFor (std::optional<double> loudness);

// True for a requested size that applies: 0.0 to 1.0, both included.
bool isValidSlimmableSize (double slimmableSize);

} // namespace Karvo::NeuralAmpLoader
