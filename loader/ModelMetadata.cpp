#include "ModelMetadata.h"

#include "BoundedJson.h"

namespace Karvo::NeuralAmpLoader
{
namespace
{

// A nested level; void (so every key below it reads as missing) unless it is an object.
juce::var objectAt (const juce::var& parent, const char* key)
{
    const juce::var& child = parent[key];
    return child.isObject() ? child : juce::var();
}

void readDate (const juce::var& date, ModelMetadata::Date& out)
{
    out.day = date["day"];
    out.hour = date["hour"];
    out.minute = date["minute"];
    out.month = date["month"];
    out.second = date["second"];
    out.year = date["year"];
}

void readCalibration (const juce::var& latency, LatencyCalibration& out)
{
    const juce::var calibration = objectAt (latency, "calibration");
    out.algorithm_version = calibration["algorithm_version"];
    if (const juce::var& delays = calibration["delays"]; delays.isArray())
        for (const juce::var& delay : *delays.getArray())
            out.delays.add (static_cast<int> (delay));
    out.recommended = calibration["recommended"];
    out.safety_factor = calibration["safety_factor"];
    const juce::var warnings = objectAt (calibration, "warnings");
    out.disagreement_too_high = warnings["disagreement_too_high"];
    out.matches_lookahead = warnings["matches_lookahead"];
    out.manual = latency["manual"];
}

void readTraining (const juce::var& training, TrainingMetadata& out)
{
    const juce::var data = objectAt (training, "data");
    const juce::var checks = objectAt (data, "checks");
    out.checks_passed = checks["passed"];
    out.checks_version = checks["version"];
    readCalibration (objectAt (data, "latency"), out.latency);
    out.ignore_checks = objectAt (training, "settings")["ignore_checks"];
    out.validation_esr = training["validation_esr"];
}

} // namespace

ModelMetadata readModelMetadata (const juce::String& metadataJson)
{
    ModelMetadata metadata;
    const juce::var root = Karvo::Pelorin::parseBoundedJson (metadataJson);
    if (! root.isObject())
        return metadata;

    readDate (objectAt (root, "date"), metadata.date);
    metadata.gain = root["gain"];
    metadata.gear_make = root["gear_make"].toString();
    metadata.gear_model = root["gear_model"].toString();
    metadata.gear_type = root["gear_type"].toString();
    metadata.input_level_dbu = root["input_level_dbu"];
    metadata.loudness = root["loudness"];
    metadata.output_level_dbu = root["output_level_dbu"];
    metadata.modeled_by = root["modeled_by"].toString();
    metadata.name = root["name"].toString();
    metadata.tone_type = root["tone_type"].toString();
    readTraining (objectAt (root, "training"), metadata.training);
    return metadata;
}

} // namespace Karvo::NeuralAmpLoader
