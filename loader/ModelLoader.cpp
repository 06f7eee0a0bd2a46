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

// Every value of a file but its weights is a JSON value in the tree, and the tree is copied
// into the model's record and its configurations: a text of nothing but short values took a
// gigabyte. No real model comes near this many: a 32 MB file of weights written as floats
// holds under three million values in all.
constexpr int maxValuesBesideWeights = 4000000;

// The parsed file, with the numbers of its top-level "weights" array read straight into
// floats as the parser meets them: as JSON values they took four times the memory, and the
// largest part of a large model file is that one list. Every other value is counted, and
// the parse ends once there are more than maxValuesBesideWeights.
struct ParsedModel
{
    json root;
    std::vector<float> weights;
};

ParsedModel parseModelText (const char* text, std::size_t size)
{
    ParsedModel parsed;
    bool inTopLevelWeights = false;
    std::string topLevelKey;
    int values = 0;
    const auto count = [&values] {
        if (++values > maxValuesBesideWeights)
            throw std::runtime_error ("Model file holds more than " + std::to_string (maxValuesBesideWeights) + " values besides its weights.");
    };

    const json::parser_callback_t takeWeights = [&] (int depth, json::parse_event_t event, json& value) {
        switch (event)
        {
            case json::parse_event_t::key:
                if (depth == 1)
                    topLevelKey = value.get<std::string>();
                return true;
            case json::parse_event_t::array_start:
                count();
                if (depth == 1)
                {
                    inTopLevelWeights = topLevelKey == "weights";
                    if (inTopLevelWeights)
                        parsed.weights.clear(); // a later "weights" replaces an earlier one, as in the tree
                }
                return true;
            case json::parse_event_t::array_end:
                if (depth == 1)
                    inTopLevelWeights = false;
                return true;
            case json::parse_event_t::value:
                // Numbers and booleans (read as 1 or 0) become weights; anything else stays in
                // the tree, where reading the list refuses it as it always did.
                if (inTopLevelWeights && depth == 2 && (value.is_number() || value.is_boolean()))
                {
                    parsed.weights.push_back (value.get<float>());
                    return false;
                }
                count();
                return true;
            case json::parse_event_t::object_start:
                count();
                return true;
            case json::parse_event_t::object_end:
            default:
                return true;
        }
    };

    parsed.root = json::parse (text, text + size, takeWeights);
    return parsed;
}

nam::ModelData gatherRecord (ParsedModel& parsed)
{
    auto& root = parsed.root;
    nam::ModelData record;
    record.version = root["version"].get<std::string>();
    record.architecture = root["architecture"].get<std::string>();
    // Moved, not copied: the tree is read no further (the loudness was chosen from it before).
    record.config = root.contains ("config") ? std::move (root["config"]) : json();
    record.metadata = root.contains ("metadata") ? std::move (root["metadata"]) : json();
    if (root.contains ("weights") && ! root["weights"].is_null())
    {
        // What the parser left in the list (a text, a null, a nested list) cannot be a weight.
        const auto& list = root["weights"];
        record.weights = list.is_array() && list.empty() ? std::move (parsed.weights) : list.get<std::vector<float>>();
    }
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
    auto parsed = parseModelText (text, modelData.getSize());
    nam::check_model_version (parsed.root["version"].get<std::string>());
    // Chosen from the tree before its config and metadata move into the record.
    const double loudnessGain = loudnessGainFor (selectLoudness (parsed.root, slimmableSize));
    nam::ModelData record = gatherRecord (parsed);
    refuseUnservedRate (record.expected_sample_rate);
    cancelPoint();

    const bool sizeRequested = isValidSlimmableSize (slimmableSize);
    const int measuredLatency = probeLatency (record, slimmableSize, shouldCancel);
    cancelPoint();

    // Read before the settings: a prepare from here on shows as a newer count at install.
    const auto hostPreparation = engine.audioObject.currentPreparation();
    const double hostSampleRate = engine.hostSampleRate.load();
    const int hostBlockSize = engine.hostBlockSize.load();

    auto dsp = std::make_unique<ResamplingNamDSP>();
    dsp->hostPreparation = hostPreparation;
    dsp->measuredLatencySamples = measuredLatency;
    dsp->loudnessGain = loudnessGain;

    // Read before the record's weights move into the played model.
    const juce::String metadataText = juce::String::fromUTF8 (record.metadata.dump().c_str());
    dsp->model = nam::create_dsp_from_model_data (std::move (record));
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
