#pragma once

#include "reference/Conv.h"
#include "reference/Signal.h"
#include "reference/WaveNetLayer.h"
#include "reference/WaveNetParams.h"
#include "reference/WeightReader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace reference
{
// A layer array: rechannel, the layers in series (each adding its head
// contribution to the head accumulator), then the array's head convolution.
class WaveNetLayerArray
{
public:
    struct Output
    {
        Signal layerOutput; // the last layer's residual output, `channels` rows
        Signal headOutput;  // the head convolution's output, `head_size` rows
    };

    WaveNetLayerArray(const LayerArrayParams& params, std::size_t arrayIndex);

    // Reads rechannel, every layer, then the head convolution.
    void readWeights(WeightReader& reader, const std::string& name);
    // `headAccumulator` is the accumulator's starting value (headInputChannels() rows).
    Output process(const Signal& input, const Signal& condition, Signal headAccumulator) const;

    const LayerArrayParams& params() const { return params_; }
    // Sum of the layers' spans plus the head convolution's span.
    int span() const;

private:
    LayerArrayParams params_;
    Conv rechannel_;
    std::vector<WaveNetLayer> layers_;
    Conv headConv_;
};
} // namespace reference
