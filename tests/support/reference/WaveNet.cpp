/*
 * Builds a chain of layer arrays, fills it from one weight stream and runs signals through it.
 * Construction checks that neighbouring sizes agree before it reads a weight, and ends by
 * requiring that the stream is used up. During a run two signals pass from array to array, the
 * layer output and the head accumulator, and the last array's head output leaves the chain.
 */
#include "reference/WaveNet.h"

#include <stdexcept>
#include <string>

namespace reference
{
// Without a post-stack head the output count comes from the last array, so params.arrays must not
// be empty; parseWaveNetParams ensures this.
WaveNet::WaveNet(const WaveNetParams& params, std::unique_ptr<Model> conditionModel, WeightReader& reader,
                 double expectedSampleRate)
    : Model(expectedSampleRate),
      inChannels_(params.inChannels),
      outChannels_(params.head ? params.head->outChannels : params.arrays.back().headSize),
      conditionModel_(std::move(conditionModel)),
      headScale_(params.headScale)
{
    if (inChannels_ < 1 || outChannels_ < 1)
        throw std::runtime_error("reference: WaveNet channel counts must be positive");
    const int conditionChannels = conditionModel_ ? conditionModel_->outChannels() : inChannels_;
    if (conditionModel_ && conditionModel_->inChannels() != inChannels_)
        throw std::runtime_error("reference: condition model input channels differ from the WaveNet's");

    for (std::size_t i = 0; i < params.arrays.size(); ++i)
    {
        const LayerArrayParams& p = params.arrays[i];
        const std::string where = "reference: layer array " + std::to_string(i);
        // These agreements are what makes the chain of arrays well defined: each
        // array reads what the one before it (or the input) actually produces.
        if (p.conditionSize != conditionChannels)
            throw std::runtime_error(where + ": condition_size does not match the condition channels");
        if (p.inputSize != (i == 0 ? inChannels_ : params.arrays[i - 1].channels))
            throw std::runtime_error(where + ": input_size does not match what feeds it");
        if (i > 0 && p.channels != params.arrays[i - 1].headSize)
            throw std::runtime_error(where + ": channels do not match the preceding head_size");
        // The preceding head output becomes this array's accumulator, to which its layers add row
        // by row.
        if (i > 0 && p.headInputChannels() != params.arrays[i - 1].headSize)
            throw std::runtime_error(where + ": head accumulator rows do not match the preceding head_size");
        arrays_.emplace_back(p, i);
    }
    if (params.head)
        head_.emplace(*params.head);

    for (std::size_t i = 0; i < arrays_.size(); ++i)
        arrays_[i].readWeights(reader, "array" + std::to_string(i));
    if (head_)
        head_->readWeights(reader);
    // The value from the weight stream replaces the config's head_scale set in the initialiser
    // list.
    headScale_ = reader.takeOne(WeightRole::HeadScale, "head_scale", !head_);
    reader.expectAllConsumed("WaveNet");
}

Signal WaveNet::run(const Signal& input) const
{
    const std::size_t frames = frameCount(input);
    const Signal condition = conditionModel_ ? conditionModel_->process(input) : input;

    Signal layerInput = input;
    Signal headAccumulator = zeroSignal(arrays_.front().params().headInputChannels(), frames);
    Signal headOutput;
    for (const WaveNetLayerArray& array : arrays_)
    {
        WaveNetLayerArray::Output out = array.process(layerInput, condition, std::move(headAccumulator));
        layerInput = std::move(out.layerOutput);
        // Copied rather than moved, because the next line hands the same rows on as the next
        // accumulator.
        headOutput = out.headOutput;
        headAccumulator = std::move(out.headOutput);
    }

    // Scaling waits until after the loop, so accumulators pass between arrays unscaled.
    for (auto& channel : headOutput)
        for (double& value : channel)
            value *= headScale_;
    return head_ ? head_->process(std::move(headOutput)) : headOutput;
}

int WaveNet::spans() const
{
    int total = head_ ? head_->span() : 0;
    for (const WaveNetLayerArray& array : arrays_)
        total += array.span();
    return total;
}

int WaveNet::warmUpSampleCount() const
{
    // The condition model's count stands in for the single base sample: spans of 6 give 7 without
    // one, and 11 with one reporting 5.
    return (conditionModel_ ? conditionModel_->warmUpSampleCount() : 1) + spans();
}

int WaveNet::receptiveField() const
{
    if (!conditionModel_)
        return 1 + spans();
    const int conditionField = conditionModel_->receptiveField();
    // A condition field of 0 is passed on as 0 instead of having the spans added.
    return conditionField == 0 ? 0 : conditionField + spans();
}
} // namespace reference
