#include "ModelLoader.h"

#include "BoundedJson.h"
#include "Engine.h"
#include "LatencyProbe.h"
#include "LoudnessSelection.h"
#include "ModelMetadata.h"
#include "SampleRates.h"

#include "engine/ConfigBounds.h"
#include "engine/ModelFactory.h"

#include <stdexcept>

namespace Karvo::NeuralAmpLoader
{
namespace
{
using nlohmann::json;

// Thrown on a cancel point; caught below like every failure, but never mixed up with one.
struct Cancelled
{
};

constexpr int probeBlockSize = 64;

// The converter's preparation grows with the ratio of host to model rate: a model rate
// far below any real one would make it allocate without bound. (The engine refuses rates
// above its own bound.)
constexpr double lowestServedModelRate = 1000.0;

void refuseUnservedRate (double modelSampleRate)
{
    if (modelSampleRate > 0.0 && modelSampleRate < lowestServedModelRate)
        throw std::runtime_error ("Model sample rate is below the lowest rate the converter serves (1000 Hz).");
}

// The text's nesting bound is the engine's own, so a file the loader accepts never fails
// the factory's check of the same tree.
static_assert (Karvo::Pelorin::maxJsonNesting == nam::max_model_nesting);

// The parser itself reads deep texts, but copies of the tree and dump() recurse once per
// bracket, and the metadata goes on to JUCE's parser: the bytes are judged first.
void refuseUnsafeText (const char* text, std::size_t size)
{
    if (! isWithinModelTextBound (size))
        throw std::runtime_error ("Model file is larger than 32 MB.");

    switch (Karvo::Pelorin::findJsonTextFault (text, size))
    {
        case Karvo::Pelorin::JsonTextFault::none:
            return;
        case Karvo::Pelorin::JsonTextFault::invalidUtf8:
            throw std::runtime_error ("Model file is not valid UTF-8 text.");
        case Karvo::Pelorin::JsonTextFault::tooDeep:
            throw std::runtime_error ("Model file nests objects and arrays deeper than 64 levels.");
        case Karvo::Pelorin::JsonTextFault::numberUnreadable:
            throw std::runtime_error ("Model file holds a number that cannot be read (too many digits, or a sign, point or exponent without one).");
    }
}

nam::ModelData gatherRecord (json& root)
{
    nam::ModelData record;
    record.version = root["version"].get<std::string>();
    record.architecture = root["architecture"].get<std::string>();
    record.config = root.contains ("config") ? root["config"] : json();
    record.metadata = root.contains ("metadata") ? root["metadata"] : json();
    if (root.contains ("weights") && ! root["weights"].is_null())
        record.weights = root["weights"].get<std::vector<float>>();
    record.expected_sample_rate = nam::read_sample_rate (root);
    return record;
}

nam::SlimmableModel& slimmableOrThrow (nam::DSP& model, const char* message)
{
    auto* slimmable = dynamic_cast<nam::SlimmableModel*> (&model);
    if (slimmable == nullptr)
        throw std::runtime_error (message);
    return *slimmable;
}

// A slimmable WaveNet hands a newly sized network over at its next process call and frees
// the one it replaces there. One empty call here does that on this thread, not the audio thread.
void settleSlimmedNetwork (nam::DSP& model)
{
    double* none[] = { nullptr };
    model.process (none, none, 0);
}

int probeLatency (const nam::ModelData& record, double slimmableSize, const std::function<bool()>& shouldCancel)
{
    std::unique_ptr<nam::DSP> probe = nam::create_dsp_from_model_data (record);
    if (probe == nullptr)
        throw std::runtime_error ("Neural Amp Loader could not create NAM latency measurement instance.");

    probe->reset (modelRateOrDefault (probe->get_expected_sample_rate()), probeBlockSize);
    if (isValidSlimmableSize (slimmableSize))
        slimmableOrThrow (*probe, "Requested NAM model size is not available for latency measurement.")
            .set_slimmable_size (slimmableSize);

    if (shouldCancel && shouldCancel())
        throw Cancelled {};
    return measureModelLatency (*probe, shouldCancel);
}

std::unique_ptr<ResamplingNamDSP> load (const Engine& engine, const juce::MemoryBlock& modelData,
                                        const std::function<bool()>& shouldCancel, double slimmableSize)
{
    const auto cancelPoint = [&shouldCancel] {
        if (shouldCancel && shouldCancel())
            throw Cancelled {};
    };

    if (modelData.isEmpty())
        return nullptr;
    cancelPoint();

    const auto* text = static_cast<const char*> (modelData.getData());
    refuseUnsafeText (text, modelData.getSize());
    json root = json::parse (text, text + modelData.getSize());
    nam::check_model_version (root["version"].get<std::string>());
    const nam::ModelData record = gatherRecord (root);
    refuseUnservedRate (record.expected_sample_rate);
    cancelPoint();

    const bool sizeRequested = isValidSlimmableSize (slimmableSize);
    const int measuredLatency = probeLatency (record, slimmableSize, shouldCancel);
    cancelPoint();

    const double hostSampleRate = engine.hostSampleRate.load();
    const int hostBlockSize = engine.hostBlockSize.load();

    auto dsp = std::make_unique<ResamplingNamDSP>();
    dsp->measuredLatencySamples = measuredLatency;
    dsp->loudnessGain = loudnessGainFor (selectLoudness (root, slimmableSize));

    dsp->model = nam::create_dsp_from_model_data (record);
    if (dsp->model == nullptr)
        throw std::runtime_error ("Neural Amp Loader could not create NAM model instance.");
    if (sizeRequested)
    {
        slimmableOrThrow (*dsp->model, "Requested NAM model size is not available for this model.")
            .set_slimmable_size (slimmableSize);
        settleSlimmedNetwork (*dsp->model);
    }
    if (dsp->model->num_input_channels() != 1 || dsp->model->num_output_channels() != 1)
        throw std::runtime_error ("Neural Amp Loader only supports mono NAM models.");

    const juce::String metadataText = juce::String::fromUTF8 (record.metadata.dump().c_str());
    dsp->latencyCalibration = readModelMetadata (metadataText).training.latency;

    if (dsp->model->get_expected_sample_rate() > 0.0)
        dsp->modelSampleRate = dsp->model->get_expected_sample_rate();
    dsp->initialise (dsp->modelSampleRate);

    if (hostSampleRate > 0.0 && hostBlockSize > 0)
        dsp->prepareForHost (hostSampleRate, hostBlockSize);
    cancelPoint();
    return dsp;
}

} // namespace

std::unique_ptr<ResamplingNamDSP> loadResamplingNamDSP (const Engine& engine, const juce::MemoryBlock& modelData,
                                                        const std::function<bool()>& shouldCancel, double slimmableSize)
{
    try
    {
        return load (engine, modelData, shouldCancel, slimmableSize);
    }
    catch (const Cancelled&)
    {
        return nullptr;
    }
    catch (const std::exception&)
    {
        // Callers show their own message and keep the slot's previous model.
        return nullptr;
    }
}

} // namespace Karvo::NeuralAmpLoader
