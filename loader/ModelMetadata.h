#pragma once

// The descriptive metadata of a ".nam" file, each field named after its key. Missing
// keys, and keys below a level that is missing or not an object, keep the defaults.

#include "TrainingMetadata.h"

#include <juce_core/juce_core.h>

namespace Karvo::NeuralAmpLoader
{

struct ModelMetadata
{
    struct Date
    {
        int day = 0;
        int hour = 0;
        int minute = 0;
        int month = 0;
        int second = 0;
        int year = 0;
    };

    Date date;
    double gain = 0.0;
    juce::String gear_make;
    juce::String gear_model;
    juce::String gear_type;
    double input_level_dbu = 0.0;
    double loudness = 0.0;
    double output_level_dbu = 0.0;
    juce::String modeled_by;
    juce::String name;
    juce::String tone_type;
    TrainingMetadata training;
};

// [any thread] Reads the metadata object's JSON text. Anything but a JSON object
// ("null", an array, text that does not parse) gives the all-default record.
ModelMetadata readModelMetadata (const juce::String& metadataJson);

} // namespace Karvo::NeuralAmpLoader
