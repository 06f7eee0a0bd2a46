/*
 * Folds trained normalisation statistics into one scale and offset per channel when built, so
 * apply costs one multiply and one add per value.
 */
#include "BatchNorm.h"

#include <cmath>

namespace nam::convnet
{

BatchNorm::BatchNorm (int channels, std::vector<float>::iterator& weights)
{
    // These copies are unchecked: weight_count (channels) values must remain, which ConvNetBlock
    // verifies first.
    std::vector<float> mean (weights, weights + channels);
    weights += channels;
    std::vector<float> variance (weights, weights + channels);
    weights += channels;
    std::vector<float> weight (weights, weights + channels);
    weights += channels;
    std::vector<float> bias (weights, weights + channels);
    weights += channels;
    const float epsilon = *weights++;

    scale.resize (channels);
    loc.resize (channels);
    for (int k = 0; k < channels; ++k)
    {
        const auto index = static_cast<size_t> (k);
        // With weight 4, variance 3.75, epsilon 0.25, mean 2 and bias 1, scale is 2 and loc is -3;
        // an input at the mean then yields the bias, 1.
        scale (k) = weight[index] / std::sqrt (variance[index] + epsilon);
        loc (k) = bias[index] - scale (k) * mean[index];
    }
}

void BatchNorm::apply (float* data, int num_frames) const
{
    const auto rows = scale.size();
    for (int t = 0; t < num_frames; ++t)
    {
        float* column = data + static_cast<Eigen::Index> (t) * rows;
        for (Eigen::Index k = 0; k < rows; ++k)
        {
            const float scaled = column[k] * scale (k);
            column[k] = scaled + loc (k);
        }
    }
}

} // namespace nam::convnet
