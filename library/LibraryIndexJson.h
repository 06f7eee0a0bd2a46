#pragma once

// The JSON form of one library index entry, and of the index file around the entries:
// {"version": 2, "assets": [...]}. Ids and times are written exactly, never through a
// double: as JSON integers, or as decimal texts past 18 digits (LibraryFiles::int64ToJson).

#include "library/LibraryAsset.h"

#include <juce_core/juce_core.h>

#include <string>

namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
{

// [any thread] The entry with every key, in the index's order.
juce::var toJson (const LibraryAsset& asset);

// [any thread] Appends the entry's text as juce::JSON::toString (toJson (asset), true, 15)
// gives it, written straight from the fields: a large index is written without a tree of
// every entry and without the formatter's work per character.
void appendJsonText (const LibraryAsset& asset, std::string& out);

// [any thread] The entry read from one "assets" element, missing keys at their defaults;
// `indexCollection` is the collection of the index being read. The caller checks it.
LibraryAsset fromJson (const juce::var& entry, ModelCollection indexCollection);

// [any thread] The index file's root object holding `entries`.
juce::var indexRoot (const juce::Array<juce::var>& entries);

// [any thread] The texts of an array member (empty texts kept); empty when it is no array.
juce::StringArray readStringArray (const juce::var& object, const juce::Identifier& key);

// [any thread] The list as a JSON array of strings.
juce::var toJsonArray (const juce::StringArray& texts);

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexJson
