#pragma once

// The model factory: turns a ".nam" model object into a running nam::DSP.
//
// The architecture name selects a parser from a process-wide registry, filled once
// by the engine's static initialiser; the parser reads "config" into a ModelConfig
// whose `create` consumes the flat weight list. Every failure is an exception. The
// model object's nesting is judged before anything copies it (ConfigBounds.h), and what
// its sizes make the engine allocate is judged before each allocation (ModelMemory.h).

#include "ModelConfig.h"
#include "Version.h"

#include <optional>

namespace nam
{

// Builds a model from a model object; throws on any failure, never returns null. Callers
// may hand it any parsed tree: one nested deeper than max_model_nesting is refused.
std::unique_ptr<DSP> create_dsp_from_json (const nlohmann::json& model);

// Builds a model from a gathered record; the weight list is moved into `create`.
std::unique_ptr<DSP> create_dsp_from_model_data (ModelData model_data);

// The "sample_rate" of a model object, or -1.0 when absent.
double read_sample_rate (const nlohmann::json& model);

// A numeric metadata value; empty when metadata is no object, lacks the key or holds null.
std::optional<double> read_metadata_value (const ModelData& model_data, const std::string& key);

// Adds a parser; throws "Config parser already registered for: <name>" for a second one.
void register_config_parser (const std::string& architecture, ConfigParserFunction parser);

// The engine's static initialiser (activations, then the four architecture parsers).
void initialiseRegistries();

} // namespace nam
