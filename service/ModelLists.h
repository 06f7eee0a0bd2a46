#pragma once

// Identity, merging and ordering of model lists. Two records describe the same model when
// their identity keys match: category, then the service id (or, without one, the URL and
// the name), then format and architecture, so a lite and a full variant of one id share a
// key only when the service gives them the same architecture.

#include "service/Model.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace Karvo::Pelorin::Tone3000
{

// The positions of a list's models by identity key, for merging variants into it.
struct ModelMergeIndex
{
    explicit ModelMergeIndex (juce::Array<Model>& listToIndex) : list (listToIndex) {}

    std::map<std::string, int> positions; // key as UTF-8 bytes, ordered bytewise
    juce::Array<Model>& list;
};

// [any thread] "<category code>|id:<id>" or "|url:<url>|name:<name>", then
// "|format:<format>|arch:<architecture>" (both trimmed, lower-cased).
juce::String modelIdentityKey (const Model& model);

// [any thread] Equal identity keys.
bool isSameModel (const Model& a, const Model& b);

// [any thread] The first model with the same key, else (for a non-empty `file`) the first
// whose file is that file; -1 when neither.
int findModelIndex (const juce::Array<Model>& models, const Model& model, const juce::File& file);

// [any thread] Appends the source models that `destination` lacks (by key or by a shared
// non-empty file, counting those appended by this call); whether anything was appended.
bool dedupeModels (juce::Array<Model>& destination, const Model* source, int count);

// [any thread] Merges one model into the indexed list: one entry per key, the full-size
// variant replacing a lite one, and the entry marked as having a lite variant when either did.
void chooseModelVariant (ModelMergeIndex& index, Model candidate);

// [any thread] The models that suit a tone of `category` (NAM only for amp-cab-combo and
// amp, NAM or IR elsewhere), without the A1 models that an A2 model of the same name replaces.
juce::Array<Model> mergeModelLists (const Model* models, int count, AssetCategory category);

// [any thread] Natural order of names ignoring case, then of architectures, then by id.
void sortByNaturalName (juce::Array<Model>& models);

// [any thread] Sets each model's `selected`: its file exists and is the file loaded in the
// slot its category (and kind) loads into.
void refreshLocalFileFlags (Model* models, int count, const juce::File& pedalFile, const juce::File& ampFile, const juce::File& cabFile);

} // namespace Karvo::Pelorin::Tone3000
