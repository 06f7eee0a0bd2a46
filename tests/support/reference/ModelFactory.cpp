/*
 * Turns a JSON model object into a runnable model by choosing a class from its architecture
 * string. Both makeModel overloads and weightLayout go through build, which differs only in the
 * reader and the optional size it is given, so the recorded layout follows the same reads as real
 * construction. Building can recurse: a condition model and a sliced WaveNet are complete model
 * objects that go back through makeModel with their own weights.
 */
#include "reference/ModelFactory.h"

#include "reference/Container.h"
#include "reference/ConvNet.h"
#include "reference/Lstm.h"
#include "reference/ModelObject.h"
#include "reference/SlimmableLayout.h"
#include "reference/SlimmableWaveNet.h"
#include "reference/WaveNet.h"
#include "reference/WeightReader.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace reference
{
namespace
{
using nlohmann::json;

std::unique_ptr<Model> buildWaveNet(const json& config, WeightReader& reader, double sampleRate)
{
    const WaveNetParams params = parseWaveNetParams(config);
    std::unique_ptr<Model> conditionModel;
    if (!params.conditionDsp.is_null())
    {
        // The nested object brings its own weight list, so it takes nothing from the outer reader.
        conditionModel = makeModel(params.conditionDsp);
        // Two models that state no rate match, since both report -1. The negated comparison also
        // rejects NaN.
        if (!(conditionModel->expectedSampleRate() == sampleRate))
            throw std::runtime_error("reference: condition model sample rate differs from the WaveNet's");
    }
    return std::make_unique<WaveNet>(params, std::move(conditionModel), reader, sampleRate);
}

std::unique_ptr<Model> build(const json& modelObject, WeightReader& reader, std::optional<double> size)
{
    const std::string architecture = readArchitecture(modelObject);
    const json& config = readConfig(modelObject);
    const double sampleRate = readSampleRate(modelObject);

    if (architecture == "WaveNet")
    {
        if (!SlimmableLayout::routesHere(config))
            return buildWaveNet(config, reader, sampleRate);
        const SlimmableLayout layout(config);
        // The full model is built even when a smaller one will be returned, so the complete weight
        // list is read first.
        std::unique_ptr<Model> full = buildWaveNet(layout.waveNetConfig(), reader, sampleRate);
        // The full model serves when no size is given, when only the layout is being recorded, or
        // when the size selects the full counts.
        if (!size || reader.layoutMode() || layout.channelsForSize(*size) == layout.fullChannels())
            return std::make_unique<SlimmableWaveNet>(std::move(full));
        // The sliced object has no "slimmable" keys left, so this makeModel call takes the plain
        // WaveNet path and does not recurse again.
        return std::make_unique<SlimmableWaveNet>(
            makeModel(layout.slicedModelObject(modelObject, layout.channelsForSize(*size))));
    }
    if (architecture == "LSTM")
        return std::make_unique<Lstm>(config, reader, sampleRate);
    if (architecture == "ConvNet")
        return std::make_unique<ConvNet>(config, reader, sampleRate);
    if (architecture == "SlimmableContainer")
        return std::make_unique<Container>(config, sampleRate, size);
    throw std::runtime_error("reference: unknown architecture: " + architecture);
}

std::unique_ptr<Model> makeWithWeights(const json& modelObject, std::optional<double> size)
{
    WeightReader reader(readWeightList(modelObject));
    return build(modelObject, reader, size);
}
} // namespace

std::unique_ptr<Model> makeModel(const json& modelObject)
{
    return makeWithWeights(modelObject, std::nullopt);
}

std::unique_ptr<Model> makeModel(const json& modelObject, double size)
{
    return makeWithWeights(modelObject, size);
}

std::vector<WeightSegment> weightLayout(const json& modelObject)
{
    WeightReader reader;
    // The model itself is discarded; the build runs for the segments it leaves in the reader.
    build(modelObject, reader, std::nullopt);
    return reader.layout();
}

std::size_t requiredWeightCount(const json& modelObject)
{
    std::size_t count = 0;
    for (const WeightSegment& segment : weightLayout(modelObject))
        count += segment.count;
    return count;
}

std::vector<double> availableSizes(const json& modelObject)
{
    const std::string architecture = readArchitecture(modelObject);
    const json& config = readConfig(modelObject);
    if (architecture == "WaveNet" && SlimmableLayout::routesHere(config))
        return SlimmableLayout(config).availableSizes();
    if (architecture == "SlimmableContainer")
    {
        makeModel(modelObject); // validates the submodels
        std::vector<double> sizes;
        const json& submodels = config.at("submodels");
        // The last submodel's max_value is left out because nothing follows it to switch to:
        // limits 0.3, 0.6 and 1.0 give the sizes 0.3 and 0.6.
        for (std::size_t i = 0; i + 1 < submodels.size(); ++i)
            sizes.push_back(submodels[i].at("max_value").get<double>());
        return sizes;
    }
    return {};
}

json slimmedModelObject(const json& modelObject, double size)
{
    if (readArchitecture(modelObject) != "WaveNet" || !SlimmableLayout::routesHere(readConfig(modelObject)))
        throw std::runtime_error("reference: not a slimmable WaveNet model object");
    // The result is unused; construction throws if the full model is invalid.
    makeModel(modelObject); // the full model must be valid before it is sliced
    const SlimmableLayout layout(readConfig(modelObject));
    return layout.slicedModelObject(modelObject, layout.channelsForSize(size));
}
} // namespace reference
