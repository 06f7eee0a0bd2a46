#pragma once

#include "reference/Activation.h"
#include "reference/Conv.h"
#include "reference/Film.h"
#include "reference/Signal.h"
#include "reference/WaveNetParams.h"
#include "reference/WeightReader.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace reference
{
// Layer j of a WaveNet layer array:
//   z = conv(X) + mixin(K)              (G*B rows; G = 2 when gated or blended)
//   Z = act(z)                          none
//     = act(a) * sec(b)                 gated   (a, b the two halves of z)
//     = s*act(a) + (1 - s)*a, s=sec(b)  blended
//   next = X + layer1x1(Z) (or X without layer1x1), head = head1x1(Z) (or Z)
// with the FiLM blocks applied where they are configured.
class WaveNetLayer
{
public:
    struct Output
    {
        Signal next; // residual output, `channels` rows
        Signal head; // head contribution, headInputChannels() rows
    };

    // Throws std::runtime_error for configurations that cannot be built.
    WaveNetLayer(const LayerArrayParams& params, std::size_t layerIndex);

    // Reads conv, input mixin, layer1x1, head1x1, then each FiLM block in position order.
    void readWeights(WeightReader& reader, const std::string& name);
    Output process(const Signal& x, const Signal& condition) const;

    int span() const { return conv_.span(); }

private:
    Signal filmed(FilmPosition position, const Signal& x, const Signal& condition) const;

    int channels_;
    int bottleneck_;
    GatingMode gatingMode_;
    Activation activation_;
    Activation secondaryActivation_;
    Conv conv_;
    Conv inputMixin_;
    std::optional<Conv> layer1x1_;
    std::optional<Conv> head1x1_;
    std::array<std::optional<Film>, FilmPositionCount> films_;
};
} // namespace reference
