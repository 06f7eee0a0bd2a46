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

// Dates, versions and latencies in samples: no real one comes near this, and the latency
// rules add and negate them without overflow.
constexpr double largestMetadataInteger = 1 << 30;

// Whether a number lies where int fields may take it from: JUCE's conversion of a double
// outside the int range is undefined, and of an int64 outside it wraps to another value.
bool fitsIntField (const juce::var& value)
{
    if (! value.isInt() && ! value.isDouble() && ! value.isInt64())
        return true;

    const auto number = static_cast<double> (value);
    return number >= -largestMetadataInteger && number <= largestMetadataInteger;
}

// An integer field, or 0 (as when it is missing) for a number that does not fit.
int intOf (const juce::var& value)
{
    return fitsIntField (value) ? static_cast<int> (value) : 0;
}

void readDate (const juce::var& date, ModelMetadata::Date& out)
{
    out.day = intOf (date["day"]);
    out.hour = intOf (date["hour"]);
    out.minute = intOf (date["minute"]);
    out.month = intOf (date["month"]);
    out.second = intOf (date["second"]);
    out.year = intOf (date["year"]);
}

void readCalibration (const juce::var& latency, LatencyCalibration& out)
{
    const juce::var calibration = objectAt (latency, "calibration");
    out.algorithm_version = intOf (calibration["algorithm_version"]);
    if (const juce::var& delays = calibration["delays"]; delays.isArray())
        for (const juce::var& delay : *delays.getArray())
            out.delays.add (intOf (delay));
    out.recommended = intOf (calibration["recommended"]);
    out.safety_factor = intOf (calibration["safety_factor"]);
    const juce::var warnings = objectAt (calibration, "warnings");
    out.disagreement_too_high = warnings["disagreement_too_high"];
    out.matches_lookahead = warnings["matches_lookahead"];
    // Kept as it stands, read as an int later: missing when it would not fit.
    const juce::var& manual = latency["manual"];
    out.manual = fitsIntField (manual) ? manual : juce::var();
}

void readTraining (const juce::var& training, TrainingMetadata& out)
{
    const juce::var data = objectAt (training, "data");
    const juce::var checks = objectAt (data, "checks");
    out.checks_passed = checks["passed"];
    out.checks_version = intOf (checks["version"]);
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
