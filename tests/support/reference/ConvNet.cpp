/*
 * Builds a stack of two-tap dilated convolutions from a config and a flat weight list, and runs
 * whole signals through it. The constructor takes the weights strictly in order, each block's
 * convolution and optional batch-norm values first and the head last, then checks that the reader
 * is used up. Running sends the signal through each block's convolution, normalisation and
 * activation in turn, and a linear head mixes the last block's channels into the outputs.
 */
#include "reference/ConvNet.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace reference
{
namespace
{
// Turns a missing key into an error that names it. The returned reference points into `config` and
// is valid only as long as that object.
const nlohmann::json& required(const nlohmann::json& config, const char* key)
{
    if (!config.contains(key))
        throw std::runtime_error(std::string("reference: ConvNet config lacks \"") + key + "\"");
    return config.at(key);
}
} // namespace

// Activation has no default constructor, so Tanh merely fills the member until the config's own
// activation is parsed.
ConvNet::ConvNet(const nlohmann::json& config, WeightReader& reader, double expectedSampleRate)
    : Model(expectedSampleRate), activation_(Activation::ofType(Activation::Type::Tanh))
{
    if (!config.is_object())
        throw std::runtime_error("reference: ConvNet config must be an object");
    const int channels = required(config, "channels").get<int>();
    dilations_ = required(config, "dilations").get<std::vector<int>>();
    const bool batchNorm = required(config, "batchnorm").get<bool>();
    activation_ = Activation::parse(required(config, "activation"));
    const int groups = config.value("groups", 1);
    inChannels_ = config.value("in_channels", 1);
    outChannels_ = config.value("out_channels", 1);
    if (inChannels_ < 1 || outChannels_ < 1 || channels < 1)
        throw std::runtime_error("reference: ConvNet channel counts must be positive");
    if (dilations_.empty())
        throw std::runtime_error("reference: ConvNet needs at least one dilation");

    for (std::size_t i = 0; i < dilations_.size(); ++i)
    {
        const std::string name = "block" + std::to_string(i);
        // Only the first block sees the network's input channels; the others take the previous
        // block's output. With batch norm the convolution has no bias, as `loc` supplies the
        // offset. Conv itself rejects dilations below 1 and unsuitable groups.
        Block block{Conv(i == 0 ? inChannels_ : channels, channels, 2, dilations_[i], groups, !batchNorm),
                    batchNorm, {}, {}};
        block.conv.readWeights(reader, name + ".conv");
        if (batchNorm)
        {
            const auto mean = reader.take(channels, WeightRole::BatchNormMean, 1, name + ".running_mean");
            const auto variance = reader.take(channels, WeightRole::BatchNormVariance, 1, name + ".running_var");
            const auto weight = reader.take(channels, WeightRole::BatchNormWeight, 1, name + ".weight");
            const auto bias = reader.take(channels, WeightRole::BatchNormBias, 1, name + ".bias");
            // Epsilon follows the four arrays in the weight order but is part of each scale, so
            // the folding below has to wait for it.
            const double epsilon = reader.takeOne(WeightRole::BatchNormEpsilon, name + ".eps");
            for (int k = 0; k < channels; ++k)
            {
                // Normalisation, (x - mean) / sqrt(variance + epsilon) * weight + bias, is folded
                // into x * scale + loc. Leaving epsilon aside, mean 2, variance 4, weight 1 and
                // bias 0.5 give scale 0.5 and loc -0.5, so x = 4 becomes 1.5 either way.
                block.scale.push_back(weight[k] / std::sqrt(variance[k] + epsilon));
                block.loc.push_back(bias[k] - block.scale.back() * mean[k]);
            }
        }
        blocks_.push_back(std::move(block));
    }
    // The head is the last step and linear, so scaling its weights and bias together scales the
    // output by the same factor; both reads therefore set the output-scaling flag.
    const auto head = reader.take(static_cast<std::size_t>(outChannels_) * channels, WeightRole::OutputKernel,
                                  channels, "head.weight", true);
    headWeight_.assign(outChannels_, std::vector<double>(channels));
    // Weights are stored one output after another: with 8 channels, output 1 and channel 3 come
    // from index 11.
    for (int r = 0; r < outChannels_; ++r)
        for (int c = 0; c < channels; ++c)
            headWeight_[r][c] = head[static_cast<std::size_t>(r) * channels + c];
    headBias_ = reader.take(outChannels_, WeightRole::OutputBias, 1, "head.bias", true);
    // Leftover weights mean that config and weight list disagree, so this check has to follow the
    // last read.
    reader.expectAllConsumed("ConvNet");
}

int ConvNet::warmUpSampleCount() const
{
    // Each two-tap block reaches back by its dilation, and the 1 is the current sample. Dilations
    // 1, 2 and 4 give 8.
    int total = 1;
    for (const int dilation : dilations_)
        total += dilation;
    return total;
}

Signal ConvNet::run(const Signal& input) const
{
    Signal x = input;
    for (const Block& block : blocks_)
    {
        // The convolution keeps the frame count, so x still lines up with the input when the head
        // reads it.
        x = block.conv.apply(x);
        for (std::size_t k = 0; k < x.size(); ++k)
            for (double& value : x[k])
            {
                // Normalisation comes before the activation. The row index k picks the channel's
                // scale and offset and, for PReLU, its slope.
                if (block.batchNorm)
                    value = value * block.scale[k] + block.loc[k];
                value = activation_.apply(value, k);
            }
    }
    const std::size_t frames = frameCount(input);
    Signal output = zeroSignal(outChannels_, frames);
    for (int r = 0; r < outChannels_; ++r)
        for (std::size_t t = 0; t < frames; ++t)
        {
            double sum = headBias_[r];
            for (std::size_t c = 0; c < x.size(); ++c)
                sum += headWeight_[r][c] * x[c][t];
            output[r][t] = sum;
        }
    return output;
}
} // namespace reference
