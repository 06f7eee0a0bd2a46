#pragma once

// Tones and models from the service's JSON objects. The readers accept anything: a
// missing or malformed member leaves its field at the default, and a value that is not
// an object gives a default record. Whether a record is usable is the caller's choice.
// Reply texts are parsed with parseJsonWithNestingLimit (service/BoundedJson.h) first.

#include "service/Model.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] One tone object of a reply (search, favourites, created, metadata).
Tone toneFromApiJson (const juce::var& json, AssetCategory category);

// [any thread] One model object of a models reply. `fallbackFormat` (normalised) and
// `fallbackGear` fill a missing "format" or "gear"; the caller passes the tone's words.
Model modelFromApiJson (const juce::var& json, AssetCategory category, juce::String fallbackFormat, juce::String fallbackGear);

// [any thread] The non-empty "name" texts of the objects in the array `json[key]`, in
// order; other elements count for nothing.
juce::StringArray readNamedTextList (const juce::var& json, const char* key);

} // namespace Karvo::Pelorin::Tone3000
