/*
 * Computes one layer over a block: convolution plus condition mix into z, activation or gate on z,
 * then a residual output and a contribution to the shared head accumulator. The constructor
 * decides once which stages exist and which wide kernels may replace them, and stores this as
 * flags. process reads those flags and takes the frame kernel, merged passes or separate stages,
 * while process_fused serves callers that place the input themselves through reserve_input. Both
 * need set_weights and set_max_buffer_size first, and both rely on the convolution's history, so
 * blocks must arrive in order.
 */
#include "Layer.h"

#include "engine/ModelMemory.h"
#include "engine/activations/ActivationKinds.h"
#include "engine/kernels/WideKernels.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace nam::wavenet
{
namespace
{
// The activation as the frame kernel names it, when the kernel has it.
std::optional<std::pair<kernels::FusedActivation, std::array<float, 4>>> fused_form (const activations::Activation& activation)
{
    using namespace activations;
    using Form = std::pair<kernels::FusedActivation, std::array<float, 4>>;
    // dynamic_cast also accepts derived classes, so a class derived from one tested here takes
    // that one's kernel form unless an earlier test matches it.
    const auto* kind = &activation;
    if (dynamic_cast<const ActivationTanh*> (kind))
        return Form { kernels::FusedActivation::tanh, {} };
    if (dynamic_cast<const ActivationSigmoid*> (kind))
        return Form { kernels::FusedActivation::sigmoid, {} };
    if (dynamic_cast<const ActivationSwish*> (kind))
        return Form { kernels::FusedActivation::silu, {} };
    if (dynamic_cast<const ActivationFastTanh*> (kind))
        return Form { kernels::FusedActivation::fast_tanh, {} };
    if (dynamic_cast<const ActivationSoftsign*> (kind))
        return Form { kernels::FusedActivation::softsign, {} };
    if (dynamic_cast<const ActivationReLU*> (kind))
        return Form { kernels::FusedActivation::relu, {} };
    if (const auto* leaky = dynamic_cast<const ActivationLeakyReLU*> (kind))
        return Form { kernels::FusedActivation::leaky_relu, { leaky->get_negative_slope(), 0.0f, 0.0f, 0.0f } };
    // One slope applies to every element whatever its index: a leaky ReLU.
    if (const auto* prelu = dynamic_cast<const ActivationPReLU*> (kind); prelu && prelu->get_negative_slopes().size() == 1)
        return Form { kernels::FusedActivation::leaky_relu, { prelu->get_negative_slopes()[0], 0.0f, 0.0f, 0.0f } };
    if (dynamic_cast<const ActivationHardTanh*> (kind))
        return Form { kernels::FusedActivation::hard_tanh, {} };
    if (dynamic_cast<const ActivationHardSwish*> (kind))
        return Form { kernels::FusedActivation::hard_swish, {} };
    if (const auto* leaky = dynamic_cast<const ActivationLeakyHardTanh*> (kind))
        return Form { kernels::FusedActivation::leaky_hard_tanh,
                      { leaky->get_min_val(), leaky->get_max_val(), leaky->get_min_slope(), leaky->get_max_slope() } };
    // This also covers a PReLU with several slopes; the layer then calls the activation's own
    // apply and stays off the fused and frame kernels.
    return std::nullopt;
}
} // namespace

// Members are initialised in declaration order, and conv and input_mixin come before gateFactor,
// so their doubled row count is worked out from params here instead of being read from gateFactor.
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

    // Without gating z has exactly B rows and is already the head contribution, so no copy to
    // output_head is needed. A gated z has 2B rows, of which only the first B count, and these are
    // copied out.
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
    // A slot stays null when its block is inactive or the convolution it follows is absent; null
    // slots take no weights and are skipped in processing.
    const auto make = [&] (const FilmParams& film, int modulatedChannels, bool exists)
    {
        return exists && film.active ? std::make_unique<FiLM> (conditionSize, modulatedChannels, film.shift, film.groups) : nullptr;
    };
    films[convPre] = make (params.conv_pre_film, channels, true);
    films[convPost] = make (params.conv_post_film, gatedRows, true);
    films[inputMixinPre] = make (params.input_mixin_pre_film, conditionSize, true);
    films[inputMixinPost] = make (params.input_mixin_post_film, gatedRows, true);
    // With B = 4 and a gate, z has 8 rows before the activation and 4 result rows after it, so the
    // FiLM before it is sized 8 and the one after it 4.
    films[activationPre] = make (params.activation_pre_film, gatedRows, true);
    films[activationPost] = make (params.activation_post_film, B, true);
    films[layer1x1Post] = make (params.layer1x1_post_film, channels, layer1x1 != nullptr);
    films[head1x1Post] = make (params.head1x1_post_film, params.head1x1.out_channels, head1x1 != nullptr);

    // The merged pass produces only the sum of convolution and mixin, so it is ruled out when a
    // FiLM must see either one alone or change its input.
    fusedMixin = ! films[convPre] && ! films[convPost] && ! films[inputMixinPre] && ! films[inputMixinPost] && ! conv.uses_depthwise_form()
                 && ! input_mixin.uses_depthwise_form();
    fusedResidual = layer1x1 && ! layer1x1->uses_depthwise_form() && ! (gating_mode == GatingMode::blended && films[layer1x1Post]);

    bool anyFilm = false;
    for (const auto& block : films)
        anyFilm = anyFilm || block != nullptr;
    const auto form = activation ? fused_form (*activation) : std::nullopt;
    fusedActivation = form.has_value();
    // A known form is required because the kernel applies the activation itself. fusedResidual
    // guarantees that layer1x1 exists, which process_frames and process_fused rely on when they
    // dereference it unchecked.
    fusedLayer = fusedMixin && fusedResidual && head_from_z && ! anyFilm && form;
    // The frame kernel also needs bottleneck and channels to pad to the same row count, so it can
    // be off while fusedLayer is on; fused_road_serves then accepts blocks of one frame too.
    frameKernel = fusedLayer && kernels::padded_rows (B) == kernels::padded_rows (channels) && channels <= kernels::layer_frames_max_rows;
    if (form)
    {
        frameActivation = form->first;
        frameParameters = form->second;
    }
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
    // The charges mirror the three matrices allocated below, with the same row counts; a change to
    // one side needs the same change on the other.
    charge_block_buffer (static_cast<std::int64_t> (gateFactor) * bottleneck);
    charge_block_buffer (channels);
    charge_block_buffer (headChannels);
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

template <typename Stage>
Eigen::MatrixXf& Layer::process_between_films (Stage& stage, FilmPosition before, FilmPosition after, const ConstMatrixRef& source,
                                             const ConstMatrixRef& condition, int num_frames)
{
    if (auto* pre = film (before))
    {
        // The source may be the condition itself, as for the mixin, so the FiLM writes to its own
        // output; working in place would change the condition for the blocks that read it later.
        pre->process (source, condition, num_frames);
        stage.process (pre->get_output(), num_frames);
    }
    else
        stage.process (source, num_frames);

    auto& output = stage.get_output();

    if (auto* post = film (after))
        post->process_in_place (output, condition, num_frames);

    return output;
}

void Layer::process (const ConstMatrixRef& input, const ConstMatrixRef& condition, Eigen::MatrixXf& head_inputs, int num_frames)
{
    const int n = num_frames;
    const int B = bottleneck;
    const auto* wide = kernels::wide_kernels();

    // With frame_kernel_below at 2 a one-frame block finishes here, while a block of 64 frames
    // goes on to the passes below.
    if (wide != nullptr && frameKernel && n < frame_kernel_below)
        return process_frames (*wide, input, condition, head_inputs, n);

    if (wide != nullptr && fusedMixin)
        convolve_with_mixin (*wide, input, condition, n);
    else
    {
        const auto& convOutput = process_between_films (conv, convPre, convPost, input, condition, n);
        const auto& mixinOutput = process_between_films (input_mixin, inputMixinPre, inputMixinPost, condition, condition, n);
        z.leftCols (n) = convOutput.leftCols (n) + mixinOutput.leftCols (n);
    }

    if (auto* pre = film (activationPre))
        pre->process_in_place (z, condition, n);

    // Gating none without head1x1 or a FiLM after the activation: the head contribution
    // is the activated z itself, added in the same pass.
    const bool headAccumulated = wide != nullptr && head_from_z && fusedActivation && ! film (activationPost);
    // The count covers z and head_inputs as flat runs with no stride, which works for z because it
    // has B rows here; head_inputs must have B rows as well. With B = 4 and 64 frames that is 256
    // floats.
    if (headAccumulated)
        wide->activate_and_accumulate (frameActivation, frameParameters.data(), z.data(), static_cast<int64_t> (B) * n, head_inputs.data());
    else if (gating_mode == GatingMode::none)
        activation->apply (z.data(), static_cast<int64_t> (B) * n);
    else if (gating_mode == GatingMode::gated)
        gating_activation->apply (z, n);
    else
        blending_activation->apply (z, n);

    // This is a view into z, not a copy, so a FiLM applied to it also changes what layer1x1 and
    // the head contribution read from z afterwards.
    auto activated = z.topRows (B);
    if (auto* post = film (activationPost))
        post->process_in_place (activated, condition, n);

    const bool residualFused = wide != nullptr && fusedResidual;
    if (residualFused)
        add_layer1x1_to_input (*wide, input, n);
    else if (layer1x1)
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

    if (! residualFused)
    {
        // Without layer1x1 the input passes on unchanged, and the layer affects the model only
        // through the head accumulator.
        if (layer1x1)
            output_next_layer.leftCols (n) = input.leftCols (n) + layer1x1->get_output().leftCols (n);
        else
            output_next_layer.leftCols (n) = input.leftCols (n);
    }

    // The kernel has already added z when headAccumulated is set, and a second addition would
    // double it. head_inputs is added to and never cleared here, and topRows requires the
    // contribution to have at least as many rows.
    if (! headAccumulated)
        head_inputs.leftCols (n) += get_head_contribution().topRows (head_inputs.rows()).leftCols (n);
}

void Layer::process_frames (const kernels::WideKernels& wide, const ConstMatrixRef& input, const ConstMatrixRef& condition,
                           Eigen::MatrixXf& head_inputs, int num_frames)
{
    // The input has to enter the history before the taps are taken, since they read the current
    // block as well as past frames.
    const int64_t position = conv.append_to_history (input, num_frames);
    wide.layer_frames ({ .conv = kernels::pointwise_sum_into (z.data(), z.rows(), bottleneck, num_frames, conv.taps_at (position), conv.packed_bias(),
                                                              input_mixin.taps_over (condition.data(), condition.outerStride())),
                         .activation = frameActivation,
                         .parameters = { frameParameters[0], frameParameters[1], frameParameters[2], frameParameters[3] },
                         .head = head_inputs.data(),
                         .head_stride = head_inputs.rows(),
                         .layer1x1_weights = layer1x1->packed_matrix(),
                         .layer1x1_bias = layer1x1->packed_bias(),
                         .residual = input.data(),
                         .residual_stride = input.outerStride(),
                         .output = output_next_layer.data(),
                         .output_stride = output_next_layer.rows(),
                         .channels = channels });
}

float* Layer::reserve_input (int num_frames)
{
    // The position is kept for process_fused, which must follow with the same num_frames before
    // another block is reserved. When the output of one layer goes into the next one's history,
    // the next layer has to reserve before the first one runs.
    reservedColumn = conv.reserve_history (num_frames);
    return conv.history_column (reservedColumn);
}

void Layer::process_fused (const kernels::WideKernels& wide, const ConstMatrixRef& condition, Eigen::MatrixXf& head_inputs, int num_frames,
                           float* output, int64_t output_stride)
{
    // The block already lies in the history, and the same columns serve as the convolution's
    // newest taps and as the residual added to layer1x1, whose stride is channels as reserve_input
    // promises.
    const int64_t position = reservedColumn;
    wide.fused_layer ({ .conv = kernels::pointwise_sum_into (z.data(), z.rows(), bottleneck, num_frames, conv.taps_at (position), conv.packed_bias(),
                                                             input_mixin.taps_over (condition.data(), condition.outerStride())),
                        .activation = frameActivation,
                        .parameters = { frameParameters[0], frameParameters[1], frameParameters[2], frameParameters[3] },
                        .head = head_inputs.data(),
                        .head_stride = head_inputs.rows(),
                        .layer1x1 = kernels::pointwise_sum_into (output, output_stride, channels, num_frames, layer1x1->taps_over (z.data(), z.rows()),
                                                                 layer1x1->packed_bias(), {}, conv.history_column (position), channels) });
}

void Layer::convolve_with_mixin (const kernels::WideKernels& wide, const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames)
{
    const int64_t position = conv.append_to_history (input, num_frames);
    // z.rows() includes the gate's second half, so with B = 4 and a gate all 8 rows are filled in
    // one pass; process_frames can use bottleneck because it runs only without gating.
    const int rows = static_cast<int> (z.rows());
    wide.pointwise_sum (kernels::pointwise_sum_into (z.data(), z.rows(), rows, num_frames, conv.taps_at (position), conv.packed_bias(),
                                                     input_mixin.taps_over (condition.data(), condition.outerStride())));
}

void Layer::add_layer1x1_to_input (const kernels::WideKernels& wide, const ConstMatrixRef& input, int num_frames)
{
    // The layer1x1 taps start at z's first row and step by z.rows(), so under a gate they read the
    // B result rows and skip the others. The empty argument stands where the mixin taps go, and
    // input is the term added on top.
    wide.pointwise_sum (kernels::pointwise_sum_into (output_next_layer.data(), output_next_layer.rows(), channels, num_frames,
                                                     layer1x1->taps_over (z.data(), z.rows()), layer1x1->packed_bias(), {},
                                                     input.data(), input.outerStride()));
}

} // namespace nam::wavenet
