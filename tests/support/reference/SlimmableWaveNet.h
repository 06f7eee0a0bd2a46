#pragma once

#include "reference/Model.h"

#include <memory>

namespace reference
{
// A slimmable WaveNet at one size: runs the plain WaveNet that slicing produced
// (or the full one). Like the engine's, it reports no warm-up of its own.
class SlimmableWaveNet : public Model
{
public:
    explicit SlimmableWaveNet(std::unique_ptr<Model> network);

    int inChannels() const override { return network_->inChannels(); }
    int outChannels() const override { return network_->outChannels(); }
    int receptiveField() const override { return network_->receptiveField(); }
    int warmUpSampleCount() const override { return 0; }
    // The warm-up length of the network inside, which the engine's inner network uses.
    int innerWarmUpSampleCount() const { return network_->warmUpSampleCount(); }

private:
    Signal run(const Signal& input) const override { return network_->process(input); }

    std::unique_ptr<Model> network_;
};
} // namespace reference
