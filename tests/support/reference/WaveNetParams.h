#pragma once

#include "reference/Activation.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace reference
{
enum class GatingMode
{
    None,
    Gated,
    Blended,
};

struct FilmParams
{
    bool active = false;
    bool shift = false;
    int groups = 1;
};

// The eight FiLM insertion points, in weight order.
enum FilmPosition : std::size_t
{
    ConvPreFilm,
    ConvPostFilm,
    InputMixinPreFilm,
    InputMixinPostFilm,
    ActivationPreFilm,
    ActivationPostFilm,
    Layer1x1PostFilm,
    Head1x1PostFilm,
    FilmPositionCount,
};

// The JSON keys of the FiLM insertion points, indexed by FilmPosition.
const std::array<const char*, FilmPositionCount>& filmKeys();

// One layer array of a WaveNet config.
struct LayerArrayParams
{
    int inputSize = 0;
    int conditionSize = 0;
    int headSize = 0;
    int headDilation = 1;
    int headKernelSize = 1;
    bool headBias = false;
    int channels = 0;
    int bottleneck = 0;
    std::vector<int> kernelSizes;
    std::vector<int> dilations;
    std::vector<Activation> activations;
    std::vector<GatingMode> gatingModes;
    std::vector<Activation> secondaryActivations;
    int groupsInput = 1;
    int groupsInputMixin = 1;
    bool layer1x1Active = true;
    int layer1x1Groups = 1;
    bool head1x1Active = false;
    int head1x1OutChannels = 0;
    int head1x1Groups = 1;
    std::array<FilmParams, FilmPositionCount> films{};

    std::size_t layerCount() const { return dilations.size(); }
    // Rows of the array's head accumulator (head1x1 outputs or the bottleneck).
    int headInputChannels() const { return head1x1Active ? head1x1OutChannels : bottleneck; }
};

// The head that may follow the last layer array.
struct PostStackHeadParams
{
    int inChannels = 0;
    int channels = 0;
    int outChannels = 0;
    std::vector<int> kernelSizes;
    Activation activation = Activation::ofType(Activation::Type::Tanh);
};

// A whole WaveNet config; the nested condition model stays JSON (null when absent).
struct WaveNetParams
{
    int inChannels = 1;
    std::vector<LayerArrayParams> arrays;
    double headScale = 0.0;
    std::optional<PostStackHeadParams> head;
    nlohmann::json conditionDsp;
};

// Reads a WaveNet "config" object; throws std::runtime_error (or the JSON
// library's errors) for anything it cannot read.
WaveNetParams parseWaveNetParams(const nlohmann::json& config);
} // namespace reference
