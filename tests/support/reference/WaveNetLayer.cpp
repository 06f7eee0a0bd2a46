/*
 * Computes one WaveNet layer: a convolution of the signal and one of the condition are summed,
 * sent through an activation with optional gating, and turned into a residual output and a head
 * output. The constructor sizes the blocks from the bottleneck and gating mode, and readWeights
 * then fills them in a fixed order before process is used. Blocks that are not configured stay
 * empty and are passed over in both steps.
 */
#include "reference/WaveNetLayer.h"

#include <stdexcept>

namespace reference
{
namespace
{
// Gives the row count of the signal that process hands to filmed at each position, so the two must
// change together. With bottleneck 4 and gating, activation pre gets 8 rows and activation post
// gets 4.
int filmChannels(FilmPosition position, const LayerArrayParams& p, int gatedRows)
{
    switch (position)
    {
    case ConvPreFilm:
        return p.channels;
    case InputMixinPreFilm:
        return p.conditionSize;
    case ActivationPostFilm:
        return p.bottleneck;
    case Layer1x1PostFilm:
        return p.channels;
    case Head1x1PostFilm:
        return p.head1x1OutChannels;
    default:
        return gatedRows; // conv post, input mixin post, activation pre
    }
}
} // namespace

// Each at(j) throws std::out_of_range if a per-layer list is too short. inputMixin_ takes its row
// count from conv_, so conv_ must stay declared before it in the class.
WaveNetLayer::WaveNetLayer(const LayerArrayParams& p, std::size_t j)
    : channels_(p.channels),
      bottleneck_(p.bottleneck),
      gatingMode_(p.gatingModes.at(j)),
      activation_(p.activations.at(j)),
      secondaryActivation_(p.secondaryActivations.at(j)),
      conv_(p.channels, (p.gatingModes.at(j) == GatingMode::None ? 1 : 2) * p.bottleneck, p.kernelSizes.at(j),
            p.dilations.at(j), p.groupsInput, true),
      inputMixin_(p.conditionSize, conv_.outChannels(), 1, 1, p.groupsInputMixin, false)
{
    const int gatedRows = conv_.outChannels();
    if (p.layer1x1Active)
        layer1x1_.emplace(p.bottleneck, p.channels, 1, 1, p.layer1x1Groups, true);
    else
    {
        if (p.bottleneck != p.channels)
            throw std::runtime_error("reference: without layer1x1 the bottleneck must equal channels");
        if (p.films[Layer1x1PostFilm].active)
            throw std::runtime_error("reference: layer1x1_post_film needs an active layer1x1");
    }
    if (p.head1x1Active)
        head1x1_.emplace(p.bottleneck, p.head1x1OutChannels, 1, 1, p.head1x1Groups, true);
    else if (p.films[Head1x1PostFilm].active)
        throw std::runtime_error("reference: head1x1_post_film needs an active head1x1");

    for (std::size_t position = 0; position < FilmPositionCount; ++position)
        if (p.films[position].active)
            films_[position].emplace(p.films[position], p.conditionSize,
                                     filmChannels(static_cast<FilmPosition>(position), p, gatedRows));
}

// The reader hands out weights in sequence, so moving a block here would give it another block's
// values.
void WaveNetLayer::readWeights(WeightReader& reader, const std::string& name)
{
    conv_.readWeights(reader, name + ".conv");
    // The mixin is built without a bias, so only a kernel is read.
    inputMixin_.readKernel(reader, name + ".input_mixin.kernel", WeightRole::Kernel);
    if (layer1x1_)
        layer1x1_->readWeights(reader, name + ".layer1x1", WeightRole::ResidualKernel);
    if (head1x1_)
        head1x1_->readWeights(reader, name + ".head1x1");
    for (std::size_t position = 0; position < FilmPositionCount; ++position)
        if (films_[position])
            films_[position]->readWeights(reader, name + "." + filmKeys()[position]);
}

Signal WaveNetLayer::filmed(FilmPosition position, const Signal& x, const Signal& condition) const
{
    // An inactive position returns the signal unchanged, which lets process call this
    // unconditionally.
    return films_[position] ? films_[position]->apply(x, condition) : x;
}

WaveNetLayer::Output WaveNetLayer::process(const Signal& x, const Signal& condition) const
{
    const std::size_t frames = frameCount(x);

    const Signal y = filmed(ConvPostFilm, conv_.apply(filmed(ConvPreFilm, x, condition)), condition);
    // The condition is both the signal being modulated and the conditioning input in the pre-mixin
    // step.
    const Signal m = filmed(InputMixinPostFilm, inputMixin_.apply(filmed(InputMixinPreFilm, condition, condition)),
                            condition);
    Signal z = zeroSignal(y.size(), frames);
    for (std::size_t r = 0; r < y.size(); ++r)
        for (std::size_t t = 0; t < frames; ++t)
            z[r][t] = y[r][t] + m[r][t];
    z = filmed(ActivationPreFilm, z, condition);

    // When gated or blended, row r of z pairs with row bottleneck_ + r: with bottleneck 4, row 1
    // is controlled by row 5. The result has only bottleneck_ rows in every mode.
    Signal gated = zeroSignal(bottleneck_, frames);
    for (int r = 0; r < bottleneck_; ++r)
        for (std::size_t t = 0; t < frames; ++t)
        {
            const double a = z[r][t];
            switch (gatingMode_)
            {
            case GatingMode::None:
                gated[r][t] = activation_.apply(a, r);
                break;
            case GatingMode::Gated:
                gated[r][t] = activation_.apply(a, r) * secondaryActivation_.apply(z[bottleneck_ + r][t], r);
                break;
            case GatingMode::Blended:
            {
                // Alpha mixes the activated and the raw value: alpha 0.25, activated 0.8 and a = 2
                // give 0.2 + 1.5 = 1.7.
                const double alpha = secondaryActivation_.apply(z[bottleneck_ + r][t], r);
                gated[r][t] = alpha * activation_.apply(a, r) + (1.0 - alpha) * a;
                break;
            }
            }
        }
    gated = filmed(ActivationPostFilm, gated, condition);

    Output out;
    // The residual path starts from x as it was passed in, before any conv_pre_film.
    out.next = x;
    if (layer1x1_)
    {
        Signal l = layer1x1_->apply(gated);
        // This layer applies layer1x1_post_film in blended mode only; its weights are read in every mode.
        if (gatingMode_ == GatingMode::Blended)
            l = filmed(Layer1x1PostFilm, l, condition);
        for (int r = 0; r < channels_; ++r)
            for (std::size_t t = 0; t < frames; ++t)
                out.next[r][t] += l[r][t];
    }
    // The head branch reads the gated signal after activation_post_film, and does not see
    // layer1x1.
    out.head = head1x1_ ? filmed(Head1x1PostFilm, head1x1_->apply(gated), condition) : gated;
    return out;
}
} // namespace reference
