/*
 * Stores a grouped causal convolution as full weight matrices and applies it directly to a whole
 * signal. The constructor checks the shape and zero-fills the weights; the read methods then take
 * values from a shared reader, so they must be called in the order of the weight file. Applying
 * the layer keeps no history, so each call starts from silence.
 */
#include "reference/Conv.h"

#include <stdexcept>
#include <utility>

namespace reference
{
Conv::Conv(int inChannels, int outChannels, int kernelSize, int dilation, int groups, bool bias)
    : in_(inChannels), out_(outChannels), kernelSize_(kernelSize), dilation_(dilation), groups_(groups), hasBias_(bias)
{
    if (in_ < 1 || out_ < 1)
        throw std::runtime_error("reference: convolution channel counts must be positive");
    if (kernelSize_ < 1)
        throw std::runtime_error("reference: convolution kernel size must be >= 1");
    if (dilation_ < 1)
        throw std::runtime_error("reference: convolution dilation must be >= 1");
    if (groups_ < 1)
        throw std::runtime_error("reference: convolution groups must be >= 1");
    // The block sizes in readKernel come from integer division, which would drop channels if there
    // were a remainder.
    if (in_ % groups_ != 0 || out_ % groups_ != 0)
        throw std::runtime_error("reference: convolution channels not divisible by groups");
    // Entries outside the group blocks are not written again and stay zero, which lets apply sum
    // over all inputs without knowing about groups.
    taps_.assign(kernelSize_, std::vector<std::vector<double>>(out_, std::vector<double>(in_, 0.0)));
    if (hasBias_)
        bias_.assign(out_, 0.0);
}

void Conv::readKernel(WeightReader& reader, const std::string& name, WeightRole role, bool scalesOutput)
{
    const int rowsPerGroup = out_ / groups_;
    const int columnsPerGroup = in_ / groups_;
    // With 4 inputs, 6 outputs, 2 groups and kernel size 3, each group has 3 rows and 2 columns,
    // so 3 * 6 * 2 = 36 values are taken, with a fan-in of 2 * 3 = 6.
    const std::size_t count = static_cast<std::size_t>(kernelSize_) * out_ * columnsPerGroup;
    const std::vector<double> values = reader.take(count, role, columnsPerGroup * kernelSize_, name, scalesOutput);
    std::size_t next = 0;
    // The loop nesting is the file order, and swapping loops would permute the weights without an
    // error. In the example above, group 1 fills rows 3 to 5 and columns 2 to 3.
    for (int g = 0; g < groups_; ++g)
        for (int r = 0; r < rowsPerGroup; ++r)
            for (int j = 0; j < columnsPerGroup; ++j)
                for (int k = 0; k < kernelSize_; ++k)
                    taps_[k][g * rowsPerGroup + r][g * columnsPerGroup + j] = values[next++];
}

void Conv::readBias(WeightReader& reader, const std::string& name, WeightRole role, bool scalesOutput)
{
    // Without a bias nothing is taken, so the next read starts right after the kernel.
    if (hasBias_)
        bias_ = reader.take(static_cast<std::size_t>(out_), role, 1, name, scalesOutput);
}

void Conv::readWeights(WeightReader& reader, const std::string& name, WeightRole kernelRole)
{
    readKernel(reader, name + ".kernel", kernelRole);
    readBias(reader, name + ".bias");
}

void Conv::setBias(std::vector<double> bias)
{
    // Also refuses a layer built without bias, where apply would ignore the values.
    if (!hasBias_ || bias.size() != static_cast<std::size_t>(out_))
        throw std::logic_error("reference: bias of the wrong size");
    bias_ = std::move(bias);
}

Signal Conv::apply(const Signal& input) const
{
    // Extra input rows are allowed and ignored.
    if (input.size() < static_cast<std::size_t>(in_))
        throw std::logic_error("reference: convolution input has too few channels");
    const std::size_t frames = frameCount(input);
    Signal output = zeroSignal(out_, frames);
    for (int o = 0; o < out_; ++o)
        for (std::size_t t = 0; t < frames; ++t)
        {
            double sum = 0.0;
            for (int k = 0; k < kernelSize_; ++k)
            {
                // The last tap weighs the current frame and tap 0 the oldest: kernel size 3 with
                // dilation 4 looks back 8, 4 and 0 frames. The arithmetic is signed so that a
                // source before the start shows up as negative.
                const long long back = static_cast<long long>(kernelSize_ - 1 - k) * dilation_;
                const long long source = static_cast<long long>(t) - back;
                // Frames before the start count as zero. The loop goes on, because later taps look
                // back less far and may already be in range.
                if (source < 0)
                    continue;
                for (int i = 0; i < in_; ++i)
                    sum += taps_[k][o][i] * input[i][static_cast<std::size_t>(source)];
            }
            if (hasBias_)
                sum += bias_[o];
            output[o][t] = sum;
        }
    return output;
}
} // namespace reference
