#include "Layer.h"

#include <stdexcept>
#include <string>

namespace nam::wavenet
{

Layer::Layer (const LayerArrayParams& params, size_t index)
    : conv (params.channels, (params.gating_modes[index] == GatingMode::none ? 1 : 2) * params.bottleneck, params.kernel_sizes[index],
            true, params.dilations[index], params.groups_input),
      input_mixin (params.condition_size, (params.gating_modes[index] == GatingMode::none ? 1 : 2) * params.bottleneck, false,
                   params.groups_input_mixin),
      activation (activations::make_activation (params.activation_configs[index])),
      gating_mode (params.gating_modes[index]),
      bottleneck (params.bottleneck),
      channels (params.channels),
      gateFactor (params.gating_modes[index] == GatingMode::none ? 1 : 2)
{
    const int B = bottleneck;
    if (! params.layer1x1.active)
    {
        if (B != channels)
            throw std::invalid_argument ("When layer1x1.active is false, bottleneck (" + std::to_string (B) + ") must equal channels ("
                                         + std::to_string (channels) + ")");
        if (params.layer1x1_post_film.active)
            throw std::invalid_argument ("layer1x1_post_film cannot be active when layer1x1 is not active");
    }
    else
        layer1x1 = std::make_unique<Conv1x1> (B, channels, true, params.layer1x1.groups);

    if (params.head1x1.active)
        head1x1 = std::make_unique<Conv1x1> (B, params.head1x1.out_channels, true, params.head1x1.groups);
    else if (params.head1x1_post_film.active)
        throw std::invalid_argument ("Do not use post-head 1x1 FiLM if there is no head 1x1");

    head_from_z = ! head1x1 && gating_mode == GatingMode::none;
    headChannels = head1x1 ? params.head1x1.out_channels : B;

    if (gating_mode != GatingMode::none)
    {
        auto secondary = activations::make_activation (params.secondary_activation_configs[index]);
        if (gating_mode == GatingMode::blended)
            blending_activation = std::make_unique<BlendingActivation> (activation, secondary, B);
        else
            gating_activation = std::make_unique<GatingActivation> (activation, secondary, B);
    }

    const int conditionSize = params.condition_size;
    const int gatedRows = gateFactor * B;
    const auto make = [&] (const FilmParams& film, int modulatedChannels, bool exists)
    {
        return exists && film.active ? std::make_unique<FiLM> (conditionSize, modulatedChannels, film.shift, film.groups) : nullptr;
    };
    films[convPre] = make (params.conv_pre_film, channels, true);
    films[convPost] = make (params.conv_post_film, gatedRows, true);
    films[inputMixinPre] = make (params.input_mixin_pre_film, conditionSize, true);
    films[inputMixinPost] = make (params.input_mixin_post_film, gatedRows, true);
    films[activationPre] = make (params.activation_pre_film, gatedRows, true);
    films[activationPost] = make (params.activation_post_film, B, true);
    films[layer1x1Post] = make (params.layer1x1_post_film, channels, layer1x1 != nullptr);
    films[head1x1Post] = make (params.head1x1_post_film, params.head1x1.out_channels, head1x1 != nullptr);
}

void Layer::set_weights (std::vector<float>::iterator& weights)
{
    conv.set_weights (weights);
    input_mixin.set_weights (weights);
    if (layer1x1)
        layer1x1->set_weights (weights);
    if (head1x1)
        head1x1->set_weights (weights);
    for (auto& block : films)
        if (block)
            block->set_weights (weights);
}

size_t Layer::weight_count() const
{
    size_t count = conv.weight_count() + input_mixin.weight_count();
    if (layer1x1)
        count += layer1x1->weight_count();
    if (head1x1)
        count += head1x1->weight_count();
    for (const auto& block : films)
        if (block)
            count += block->weight_count();
    return count;
}

void Layer::set_max_buffer_size (int size)
{
    conv.set_max_buffer_size (size);
    input_mixin.set_max_buffer_size (size);
    z = Eigen::MatrixXf::Zero (gateFactor * bottleneck, size);
    if (layer1x1)
        layer1x1->set_max_buffer_size (size);
    output_next_layer = Eigen::MatrixXf::Zero (channels, size);
    output_head = Eigen::MatrixXf::Zero (headChannels, size);
    if (head1x1)
        head1x1->set_max_buffer_size (size);
    for (auto& block : films)
        if (block)
            block->set_max_buffer_size (size);
}

void Layer::process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames)
{
    const int n = num_frames;
    const int B = bottleneck;

    if (auto* pre = film (convPre))
    {
        pre->process (input, condition, n);
        conv.process (pre->get_output(), n);
    }
    else
        conv.process (input, n);
    auto& convOutput = conv.get_output();
    if (auto* post = film (convPost))
        post->process_in_place (convOutput, condition, n);

    if (auto* pre = film (inputMixinPre))
    {
        pre->process (condition, condition, n);
        input_mixin.process (pre->get_output(), n);
    }
    else
        input_mixin.process (condition, n);
    auto& mixinOutput = input_mixin.get_output();
    if (auto* post = film (inputMixinPost))
        post->process_in_place (mixinOutput, condition, n);

    z.leftCols (n) = convOutput.leftCols (n) + mixinOutput.leftCols (n);

    if (auto* pre = film (activationPre))
        pre->process_in_place (z, condition, n);

    if (gating_mode == GatingMode::none)
        activation->apply (z.data(), static_cast<int64_t> (B) * n);
    else if (gating_mode == GatingMode::gated)
        gating_activation->apply (z, n);
    else
        blending_activation->apply (z, n);

    auto activated = z.topRows (B);
    if (auto* post = film (activationPost))
        post->process_in_place (activated, condition, n);

    if (layer1x1)
    {
        layer1x1->process (activated, n);
        if (gating_mode == GatingMode::blended)
            if (auto* post = film (layer1x1Post))
                post->process_in_place (layer1x1->get_output(), condition, n);
    }

    if (head1x1)
    {
        head1x1->process (activated, n);
        if (auto* post = film (head1x1Post))
            post->process_in_place (head1x1->get_output(), condition, n);
        output_head.leftCols (n) = head1x1->get_output().leftCols (n);
    }
    else if (gating_mode != GatingMode::none)
        output_head.leftCols (n) = activated.leftCols (n);

    if (layer1x1)
        output_next_layer.leftCols (n) = input.leftCols (n) + layer1x1->get_output().leftCols (n);
    else
        output_next_layer.leftCols (n) = input.leftCols (n);
}

} // namespace nam::wavenet
