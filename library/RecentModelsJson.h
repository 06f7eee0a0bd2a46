#pragma once

// The JSON form of the recent-models file: {"version": 1, "packs": [{"tone": {...},
// "updatedAtMilliseconds": "<digits>", "models": [...]}]}. Ids are written exactly, never
// through a double (LibraryFiles::int64ToJson); readers accept any number form.

#include "library/RecentPack.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Karvo::Pelorin::Tone3000::RecentModelsJson
{

// [any thread] The file's root object for `packs`, in their order, unfiltered.
juce::var toJson (const std::vector<RecentPack>& packs);

// [any thread] One pack read from a "packs" element with the file's rules (tone category
// from its gear and format, models checked and completed from the tone); none when the
// element is no object, or the pack has no valid tone or no valid model.
std::optional<RecentPack> packFromJson (const juce::var& element);

// [any thread] Whether a model of a file or a pack may be listed: a NAM or impulse
// response whose gear and format name a slot category (or, without gear, whose category
// takes that kind).
bool isListableModel (const Model& model);

} // namespace Karvo::Pelorin::Tone3000::RecentModelsJson
