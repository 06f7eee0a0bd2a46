/*
 * Scales, and optionally shifts, a signal with rows computed from a condition signal by one
 * convolution of kernel size 1. The constructor fixes the row layout that readWeights fills and
 * apply later indexes, so weights must be read before apply is used.
 */
#include "reference/Film.h"

namespace reference
{
Film::Film(const FilmParams& params, int conditionChannels, int signalChannels)
    : shift_(params.shift),
      channels_(signalChannels),
      conv_(conditionChannels, signalChannels * (params.shift ? 2 : 1), 1, 1, params.groups, true)
{
}

void Film::readWeights(WeightReader& reader, const std::string& name)
{
    conv_.readKernel(reader, name + ".kernel", WeightRole::FilmKernel);
    std::vector<double> bias = reader.take(static_cast<std::size_t>(channels_), WeightRole::FilmScaleBias, 1,
                                           name + ".scale_bias");
    if (shift_)
    {
        // The weight list holds two bias runs with separate roles, but the convolution takes one
        // vector, so the shift run is appended: with 2 channels, entries 0-1 are scale and 2-3
        // shift.
        const std::vector<double> shiftBias = reader.take(static_cast<std::size_t>(channels_),
                                                          WeightRole::FilmShiftBias, 1, name + ".shift_bias");
        bias.insert(bias.end(), shiftBias.begin(), shiftBias.end());
    }
    conv_.setBias(std::move(bias));
}

Signal Film::apply(const Signal& x, const Signal& condition) const
{
    const Signal p = conv_.apply(condition);
    // The condition sets the output length, so x needs at least this many frames.
    const std::size_t frames = frameCount(condition);
    Signal y = zeroSignal(channels_, frames);
    for (int i = 0; i < channels_; ++i)
        for (std::size_t t = 0; t < frames; ++t)
            y[i][t] = shift_ ? p[channels_ + i][t] + p[i][t] * x[i][t] : x[i][t] * p[i][t];
    return y;
}
} // namespace reference
