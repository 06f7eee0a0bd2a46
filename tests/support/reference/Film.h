#pragma once

#include "reference/Conv.h"
#include "reference/Signal.h"
#include "reference/WaveNetParams.h"
#include "reference/WeightReader.h"

#include <string>

namespace reference
{
// Feature-wise modulation of a D-channel signal by the condition: a 1x1 of the
// condition gives a scale (rows 0..D-1) and, with shift, a shift (rows D..2D-1);
//   y(i, t) = x(i, t) * scale(i, t) [+ shift(i, t)].
class Film
{
public:
    Film(const FilmParams& params, int conditionChannels, int signalChannels);

    // Reads the 1x1's matrix, then its bias (scale rows, then shift rows).
    void readWeights(WeightReader& reader, const std::string& name);
    // Modulates the first D rows of `x`; the result has D rows.
    Signal apply(const Signal& x, const Signal& condition) const;

private:
    bool shift_;
    int channels_;
    Conv conv_;
};
} // namespace reference
