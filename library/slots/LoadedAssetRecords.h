#pragma once

// How a slot's record and summary are completed from the slot's file, the library and
// the service's metadata (library/slots/SlotStateProperties.h writes them into the browser
// state tree and reads them back).

#include "library/slots/LoadedAssetInfo.h"
#include "library/slots/LoadedAssetSummary.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

class FileInspectionCache;
class LibraryStore;

namespace LoadedAssetRecords
{

// [any thread] "ir" for ".wav", ".aif", ".aiff", ".flac", "nam" for ".nam", else empty.
juce::String fileFormatWord (const juce::File& file);

// [any thread] The summary of a local file: its name with and without extension.
LoadedAssetSummary summaryFromFile (AssetCategory category, const juce::File& file, bool lite);

// [any thread] The seed's texts and flags completed from the info's tone and model.
LoadedAssetSummary loadedAssetLabels (LoadedAssetSummary seed, const LoadedAssetInfo& info);

// [message thread] The labels completed from the slot file and its library entry; the
// file itself is read through `inspections`.
LoadedAssetSummary summarizeLoadedAsset (LoadedAssetSummary labels, LibraryStore& library, const juce::String& slotFile,
                                         AssetCategory defaultCategory, FileInspectionCache& inspections);

// [message thread] The info completed with the slot's file, artwork, summary and tone id,
// as the state tree records it.
LoadedAssetInfo completeLoadedAssetInfo (LoadedAssetInfo info, const juce::String& slotFile, const juce::String& artworkPath,
                                         const LoadedAssetSummary& summary, std::int64_t toneId, AssetCategory defaultCategory);

// [message thread] The artwork as PNG bytes, scaled to at most 512 pixels on its longer
// side; empty when there is no image.
juce::MemoryBlock loadArtworkPngData (const juce::File& artwork);

} // namespace LoadedAssetRecords
} // namespace Karvo::Pelorin::Tone3000
