#pragma once

#include "reference/Model.h"
#include "reference/PostStackHead.h"
#include "reference/WaveNetLayerArray.h"
#include "reference/WaveNetParams.h"
#include "reference/WeightReader.h"

#include <memory>
#include <optional>
#include <vector>

namespace reference
{
// The general WaveNet: layer arrays in series, conditioned on the input (or on
// a nested condition model's output), the last array's head output scaled by
// head_scale, optionally followed by the post-stack head.
class WaveNet : public Model
{
public:
    // Reads the weights from `reader` (arrays, post-stack head, head_scale last) and
    // throws std::runtime_error for configurations that do not fit together.
    WaveNet(const WaveNetParams& params, std::unique_ptr<Model> conditionModel, WeightReader& reader,
            double expectedSampleRate);

    int inChannels() const override { return inChannels_; }
    int outChannels() const override { return outChannels_; }
    int receptiveField() const override;
    int warmUpSampleCount() const override;
    double headScale() const { return headScale_; }

private:
    Signal run(const Signal& input) const override;
    int spans() const;

    int inChannels_;
    int outChannels_;
    std::unique_ptr<Model> conditionModel_;
    std::vector<WaveNetLayerArray> arrays_;
    std::optional<PostStackHead> head_;
    double headScale_;
};
} // namespace reference
