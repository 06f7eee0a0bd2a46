#pragma once

// A slot's properties in the "Tone3000Browser" state tree (service/BrowserStateKeys.h),
// each written and read back here, side by side: the tone and model records as JSON texts,
// the summary labels with their two lite flags, the local pack's location and the artwork
// path. The controller's publication writes them (library/slots/ControllerPublication.cpp),
// its restore reads them (service/ControllerRestore.cpp).
//
// The records' JSON takes its fields and keys from the field tables (service/ToneFields.h,
// service/ModelFields.h): every field marked for the saved state, every key always written,
// in the records' order; ids as signed decimal texts, files as full paths, the model's
// collection as its word. The reader takes ids written as text or as numbers alike.

#include "library/slots/LoadedAssetInfo.h"
#include "library/slots/LoadedAssetSummary.h"
#include "library/slots/LoadedPack.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000::SlotStateProperties
{

// [any thread] The tone and the model of the info as multi-line JSON under the two keys;
// a record the info does not hold leaves its key untouched.
void toneAndModelToJson (juce::ValueTree& tree, const LoadedAssetInfo& info, const juce::Identifier& toneKey,
                         const juce::Identifier& modelKey);

// [any thread] The tone and the model read back from the two keys, with `defaultCategory`
// for a record that names none. A text that is no JSON object, or a record without any of
// its identifying fields, is left out; so is a tone whose gear and format name no category
// (which otherwise decide its category) and a model whose format its category cannot load.
// A model is downloaded when its file is on disk.
LoadedAssetInfo toneFromStateJson (const juce::ValueTree& tree, const juce::Identifier& toneKey, const juce::Identifier& modelKey,
                                   AssetCategory defaultCategory);

// [any thread] The pack folder and selected path of a local pack whose folder exists.
void writeLocalPackLocation (juce::ValueTree& tree, const LoadedPack& pack, const juce::Identifier& directoryKey,
                             const juce::Identifier& selectedKey);

// [any thread] The slot's summary properties under `prefix` ("currentNam", ...): display
// name, file name and category when known, the two lite flags always, the artwork path
// when it is a file, the tone id when not 0.
void writeSlotSummaryProperties (juce::ValueTree& tree, const LoadedAssetSummary& summary, const juce::String& artworkPath,
                                 std::int64_t toneId, const char* prefix);

// [any thread] The summary labels and lite flags under `prefix`, as a hint the restore
// completes; a missing key reads as empty, unknown or false.
LoadedAssetSummary readStateSummaryHint (const juce::ValueTree& tree, const char* prefix);

// [any thread] The artwork path under `key` when it names an existing file; else none.
juce::File readStateArtworkPath (const juce::ValueTree& tree, const juce::Identifier& key);

} // namespace Karvo::Pelorin::Tone3000::SlotStateProperties
