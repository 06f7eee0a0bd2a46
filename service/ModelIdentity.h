#pragma once

// Which models are the same model: the identity key that model lists, recents and slot
// records compare, and the list operations built on it.

#include "service/Model.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] Category code, then "id:" and the id, or "url:" and the URL with "|name:"
// and the name when the id is 0; then "|format:" and "|arch:" with the trimmed,
// lower-cased format and architecture.
juce::String modelIdentityKey (const Model& model);

// [any thread] The identity keys are equal.
bool isSameModel (const Model& a, const Model& b);

// [any thread] The first model with the same identity key; else, when `file` is not
// empty, the first whose local file is that file (ignoring case); else -1.
int findModelIndex (const juce::Array<Model>& models, const Model& model, const juce::File& file);

// [any thread] Appends each source model that `destination` holds neither by identity
// key nor by local file; true when any was appended.
bool dedupeModels (juce::Array<Model>& destination, const juce::Array<Model>& source);

// [any thread] Natural order of name, then architecture (case ignored), then id.
void sortByNaturalName (juce::Array<Model>& models);

// [any thread] Sets each model's `selected` flag: whether its local file is the existing
// file loaded in the slot its category and kind name.
void refreshLocalFileFlags (juce::Array<Model>& models, const juce::File& pedalFile, const juce::File& ampFile,
                            const juce::File& cabFile);

} // namespace Karvo::Pelorin::Tone3000
