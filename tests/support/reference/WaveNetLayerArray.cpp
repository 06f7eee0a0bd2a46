/*
 * Runs a group of layers between an input projection and a head convolution, and carries the
 * running head sum through them. Each layer's residual output feeds the next layer, while its head
 * output is added to an accumulator that the caller supplies and may already hold an earlier
 * array's result.
 */
#include "reference/WaveNetLayerArray.h"

namespace reference
{
WaveNetLayerArray::WaveNetLayerArray(const LayerArrayParams& p, std::size_t)
    : params_(p),
      rechannel_(p.inputSize, p.channels, 1, 1, 1, false),
      headConv_(p.headInputChannels(), p.headSize, p.headKernelSize, p.headDilation, 1, p.headBias)
{
    for (std::size_t j = 0; j < p.layerCount(); ++j)
        layers_.emplace_back(p, j);
}

void WaveNetLayerArray::readWeights(WeightReader& reader, const std::string& name)
{
    rechannel_.readKernel(reader, name + ".rechannel.kernel", WeightRole::Kernel);
    for (std::size_t j = 0; j < layers_.size(); ++j)
        layers_[j].readWeights(reader, name + ".layer" + std::to_string(j));
    headConv_.readWeights(reader, name + ".head_conv");
}

WaveNetLayerArray::Output WaveNetLayerArray::process(const Signal& input, const Signal& condition,
                                                     Signal headAccumulator) const
{
    Signal x = rechannel_.apply(input);
    for (const WaveNetLayer& layer : layers_)
    {
        WaveNetLayer::Output out = layer.process(x, condition);
        // The accumulator sets the loop bounds, so out.head needs at least as many rows and
        // frames.
        for (std::size_t r = 0; r < headAccumulator.size(); ++r)
            for (std::size_t t = 0; t < headAccumulator[r].size(); ++t)
                headAccumulator[r][t] += out.head[r][t];
        x = std::move(out.next);
    }
    return {x, headConv_.apply(headAccumulator)};
}

int WaveNetLayerArray::span() const
{
    // The rechannel convolution has kernel size 1 and is left out of the sum.
    int total = headConv_.span();
    for (const WaveNetLayer& layer : layers_)
        total += layer.span();
    return total;
}
} // namespace reference
