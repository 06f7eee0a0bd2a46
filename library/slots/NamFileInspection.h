#pragma once

// What the slot loaders read from a ".nam" file before handing it to the rig: whether it
// is a slimmable container, and whether its metadata names a full rig (amp with cab),
// which makes an amp-slot file an amp-and-cab asset.

#include "library/slots/LoadedAssetInfo.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// The gear a ".nam" file's words name: none, an amp, an amp with its cab.
enum class NamGearClass
{
    none = 0,
    amp = 1,
    fullRig = 2
};

// [any thread] The bytes parse as JSON (nesting limited) and describe a slimmable container.
// Bytes past the model text bound (loader/ModelTextBound.h) are not parsed: false.
bool isSlimmableModelData (const void* data, size_t size);

// [not the audio thread] The same for a file, read no further than the bound.
bool isSlimmableModelFile (const juce::File& file);

// [any thread] The parsed document of a model file's bytes for readNamGearMetadata; a
// void var for bytes past the model text bound, which are not parsed.
juce::var parseModelDocument (const juce::MemoryBlock& bytes);

// [any thread] One gear word, trimmed and lower-cased, compared whole.
NamGearClass classifyGearWords (const juce::String& word);

// [any thread] The first gear word found in "gear_type", "gear" and "category" members
// anywhere in the document (never inside "weights"); a full-rig word anywhere wins.
NamGearClass readNamGearMetadata (const juce::var& document);

// [any thread] The record of a local file loaded into a slot.
LoadedAssetInfo makeLocalFileAssetInfo (const juce::File& file, AssetCategory category, const juce::String& formatWord,
                                        bool slimmable);

} // namespace Karvo::Pelorin::Tone3000
