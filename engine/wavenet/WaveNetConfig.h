#pragma once

// The "config" object of a "WaveNet" model file, read into validated records.
//
// `parse_wavenet_config` is the general reader; every key, default and message of
// the format lives here. What the values mean for the network is WaveNet.h and
// LayerArray.h's business.

#include "engine/ModelConfig.h"
#include "engine/activations/Activation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nam::wavenet
{

enum class GatingMode
{
    none = 0,
    gated = 1,
    blended = 2
};

struct Layer1x1Params
{
    bool active = true;
    int groups = 1;
};

struct Head1x1Params
{
    bool active = false;
    int out_channels = 0;
    int groups = 1;
};

struct FilmParams
{
    bool active = false;
    bool shift = false;
    int groups = 1;
};

// One layer array; the vectors hold one entry per layer (the length of `dilations`).
struct LayerArrayParams
{
    // Stores the values, then throws std::invalid_argument when the per-layer vectors
    // disagree in length, kernel_sizes is empty or head_kernel_size is below 1.
    LayerArrayParams (int input_size, int condition_size, int head_size, int head_dilation, int head_kernel_size, int channels,
                      int bottleneck, const std::vector<int>& kernel_sizes, const std::vector<int>& dilations,
                      const std::vector<activations::ActivationConfig>& activation_configs, const std::vector<GatingMode>& gating_modes,
                      bool head_bias, int groups_input, int groups_input_mixin, const Layer1x1Params& layer1x1,
                      const Head1x1Params& head1x1, const std::vector<activations::ActivationConfig>& secondary_activation_configs,
                      const FilmParams& conv_pre_film, const FilmParams& conv_post_film, const FilmParams& input_mixin_pre_film,
                      const FilmParams& input_mixin_post_film, const FilmParams& activation_pre_film,
                      const FilmParams& activation_post_film, const FilmParams& layer1x1_post_film,
                      const FilmParams& head1x1_post_film);

    int input_size;
    int condition_size;
    int head_size;
    int head_dilation;
    int head_kernel_size;
    int channels;
    int bottleneck;
    std::vector<int> kernel_sizes;
    std::vector<int> dilations;
    std::vector<activations::ActivationConfig> activation_configs;
    std::vector<GatingMode> gating_modes;
    bool head_bias;
    int groups_input;
    int groups_input_mixin;
    Layer1x1Params layer1x1;
    Head1x1Params head1x1;
    std::vector<activations::ActivationConfig> secondary_activation_configs;
    FilmParams conv_pre_film;
    FilmParams conv_post_film;
    FilmParams input_mixin_pre_film;
    FilmParams input_mixin_post_film;
    FilmParams activation_pre_film;
    FilmParams activation_post_film;
    FilmParams layer1x1_post_film;
    FilmParams head1x1_post_film;
};

// The optional head after the last layer array.
struct PostStackHeadParams
{
    int in_channels = 0;
    int channels = 0;
    int out_channels = 0;
    std::vector<int> kernel_sizes;
    activations::ActivationConfig activation;
};

class WaveNetConfig : public ModelConfig
{
public:
    // Builds the general WaveNet; the weights and the condition model move into it.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int in_channels = 1;
    std::vector<LayerArrayParams> layers;
    float head_scale = 0.0f;
    bool with_head = false;
    std::optional<PostStackHeadParams> head;
    std::unique_ptr<DSP> condition_dsp;
};

// The general reader; throws runtime errors with the format's messages, invalid-argument
// errors from the record checks and the JSON library's own type errors.
WaveNetConfig parse_wavenet_config (const nlohmann::json& config, double expected_sample_rate);

// A FiLM insertion point of a layer-array object: absent or false is inactive.
FilmParams parse_film_params (const nlohmann::json& layer_array, const std::string& key);

// Charges (ModelMemory.h) the per-layer entries of one copy of an array's record, for
// `layer_count` layers: a file's dilation list decides how many there are.
void charge_layer_array_record (size_t layer_count);

} // namespace nam::wavenet
