/*
 * Derives the labels and metadata of a slot from partial sources: the recorded tone and model, the
 * library's entry and the file itself. A publication passes a slot through in order:
 * loadedAssetLabels overlays the recorded names, summarizeLoadedAsset fills what is still empty,
 * and completeLoadedAssetInfo uses that summary to fill the tone and model. Each step takes its
 * record by value and returns the changed copy, so the controller's records stay as they were.
 */
#include "library/slots/LoadedAssetRecords.h"

#include "library/FileChecks.h"
#include "library/LibraryStore.h"
#include "library/slots/FileInspectionCache.h"
#include "library/slots/LoadedAssetSelections.h"
#include "service/ModelLists.h"
#include "service/RecordWords.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace Karvo::Pelorin::Tone3000
{
bool LoadedAssetInfo::matchesModel (const Model& model, const LoadedAssetInfo& info, const juce::String& slotPath)
{
    if (! info.hasModel)
        return false;

    if (isSameModel (model, info.model))
        return true;

    // The paths are compared as exact text, so the same file spelled with different case does not
    // match.
    return slotPath.isNotEmpty() && model.localFilePath != juce::File()
        && model.localFilePath.getFullPathName() == slotPath;
}

std::int64_t LoadedAssetInfo::serviceToneId() const
{
    if (! hasTone || ! hasModel || tone.manual || model.manual)
        return 0;

    // A tone id of 0 means unknown and does not conflict: model 42 with tone 0 gives 42, while
    // model 42 with tone 7 gives 0.
    const auto id = model.toneId != 0 ? model.toneId : tone.id;
    return id >= 1 && (tone.id == 0 || tone.id == id) ? id : 0;
}

// A field added to the selection has to be compared here too, or a change in it alone goes
// unnoticed.
bool LoadedModelPackSelection::operator== (const LoadedModelPackSelection& other) const
{
    return hasPack == other.hasPack && isLoading == other.isLoading && isModelListComplete == other.isModelListComplete
        && isTone3000Pack == other.isTone3000Pack && authState == other.authState && title == other.title
        && selectedIndex == other.selectedIndex && models == other.models;
}

namespace LoadedAssetRecords
{

juce::String fileFormatWord (const juce::File& file)
{
    // JUCE ignores case here, so "Room.WAV" counts as "ir" as well. Any other extension gives an
    // empty word, which makes the slot load refuse the file.
    if (file.hasFileExtension (".wav;.aif;.aiff;.flac"))
        return "ir";
    if (file.hasFileExtension (".nam"))
        return "nam";
    return {};
}

LoadedAssetSummary summaryFromFile (AssetCategory category, const juce::File& file, bool lite)
{
    LoadedAssetSummary summary;
    summary.displayName = file.getFileNameWithoutExtension();
    summary.fileName = file.getFileName();
    summary.category = category;
    summary.hasCategory = true;
    summary.supportsLite = summary.usesLiteParameter = lite;
    return summary;
}

// The model is applied after the tone, so its category wins when both are present. Empty titles
// and names leave the seed's text in place, but the lite flags are always taken from the model.
LoadedAssetSummary loadedAssetLabels (LoadedAssetSummary seed, const LoadedAssetInfo& info)
{
    if (info.hasTone)
    {
        if (info.tone.title.isNotEmpty())
            seed.displayName = info.tone.title;
        seed.category = info.tone.category;
        seed.hasCategory = true;
    }

    if (info.hasModel)
    {
        if (info.model.name.isNotEmpty())
            seed.fileName = info.model.name;
        if (seed.fileName.isEmpty() && info.model.localFilePath != juce::File())
            seed.fileName = info.model.localFilePath.getFileName();
        seed.category = info.model.category;
        seed.hasCategory = true;
        seed.supportsLite = info.model.supportsLite;
        seed.usesLiteParameter = isArchitectureTwoText (info.model.architectureVersion);
    }

    return seed;
}

// Fills gaps in a fixed order, each step relying on the one before: both names from the library or
// the file, then the file name, then a display name derived from it, then the category. Names that
// are already set are kept unless both were empty.
LoadedAssetSummary summarizeLoadedAsset (LoadedAssetSummary labels, LibraryStore& library, const juce::String& slotFile,
                                         AssetCategory defaultCategory, FileInspectionCache& inspections)
{
    const auto file = fileFromPath (slotFile);
    const bool fileExists = isExistingFile (fileFromPath (slotFile));

    if (labels.displayName.isEmpty() && labels.fileName.isEmpty())
    {
        if (! fileExists)
        {
            labels = {};
        }
        else if (const auto asset = library.findAssetByFile (file))
        {
            labels.displayName = asset->displayName.isNotEmpty() ? asset->displayName : file.getFileNameWithoutExtension();
            labels.fileName = file.getFileName();
            labels.category = asset->category;
            labels.hasCategory = true;
            labels.supportsLite = asset->supportsLite;
            labels.usesLiteParameter = isArchitectureTwo (asset->architecture);
        }
        else
        {
            labels = summaryFromFile (defaultCategory, file, false);
        }
    }

    // A path that gives no usable File still yields a name from its text: "packs/Clean.nam"
    // becomes "Clean.nam".
    if (labels.fileName.isEmpty() && slotFile.isNotEmpty())
        labels.fileName = file != juce::File() ? file.getFileName() : slotFile.fromLastOccurrenceOf ("/", false, false);

    if (labels.displayName.isEmpty() && fileExists)
        labels.displayName = file.getFileNameWithoutExtension();

    if (labels.displayName.isEmpty() && labels.fileName.isNotEmpty())
    {
        const auto dot = labels.fileName.lastIndexOfChar ('.');
        // Only the last extension goes, so "Lead.v2.nam" becomes "Lead.v2". A dot in first place
        // does not count, since cutting there would leave nothing: ".nam" stays whole.
        labels.displayName = dot > 0 ? labels.fileName.substring (0, dot) : labels.fileName;
    }

    if (! labels.hasCategory && (labels.displayName.isNotEmpty() || labels.fileName.isNotEmpty()))
    {
        labels.category = defaultCategory;
        labels.hasCategory = true;
    }

    // From here on the flags are only ever raised, so a lite model already recognised is not
    // undone by a library entry that lacks the mark.
    if (fileExists)
    {
        if (const auto asset = library.findAssetByFile (file))
        {
            labels.supportsLite = labels.supportsLite || asset->supportsLite;
            if (! labels.usesLiteParameter)
                labels.usesLiteParameter = isArchitectureTwo (asset->architecture);
        }

        // Asked last because it may parse the whole file; a slot already known to use the
        // parameter skips it.
        if (! labels.usesLiteParameter && fileFormatWord (file) == "nam" && inspections.isSlimmableModelFile (file))
            labels.supportsLite = labels.usesLiteParameter = true;
    }

    return labels;
}

// The tone is settled before the model because the model borrows its id, format and gear. Mostly
// only empty fields are filled, but the category is overwritten in both, and the model's download
// state is read anew from the disk.
LoadedAssetInfo completeLoadedAssetInfo (LoadedAssetInfo info, const juce::String& slotFile, const juce::String& artworkPath,
                                         const LoadedAssetSummary& summary, std::int64_t toneId, AssetCategory defaultCategory)
{
    const auto category = summary.hasCategory ? summary.category : defaultCategory;
    const auto slot = fileFromPath (slotFile);
    const auto gearWord = gearListForCategory (category).gears;

    const auto formatFromModel = [&] { return info.hasModel && info.model.format.isNotEmpty() ? info.model.format : fileFormatWord (slot); };
    const auto gearFromModel = [&] { return info.hasModel && info.model.gear.isNotEmpty() ? info.model.gear : gearWord; };

    if (info.hasTone)
    {
        auto& tone = info.tone;
        tone.category = category;
        if (tone.id == 0)
            tone.id = toneId;
        if (tone.format.isEmpty())
            tone.format = formatFromModel();
        if (tone.gear.isEmpty())
            tone.gear = gearFromModel();
        if ((tone.localImagePath == juce::File() || ! tone.localImagePath.existsAsFile()) && isExistingFile (fileFromPath (artworkPath)))
            tone.localImagePath = juce::File (artworkPath);
        if (tone.title.isEmpty())
            tone.title = summary.displayName;
    }
    else if (toneId != 0)
    {
        info.hasTone = true;
        auto& tone = info.tone;
        tone.category = category;
        tone.id = toneId;
        tone.title = summary.displayName;
        tone.format = formatFromModel();
        tone.gear = gearFromModel();
        tone.localImagePath = fileFromPath (artworkPath);
    }

    // These look at the tone as it stands after the block above, so the model also picks up values
    // that were just filled in or made up.
    const auto formatFromTone = [&] { return info.hasTone && info.tone.format.isNotEmpty() ? info.tone.format : fileFormatWord (slot); };
    const auto gearFromTone = [&] { return info.hasTone && info.tone.gear.isNotEmpty() ? info.tone.gear : gearWord; };

    if (info.hasModel)
    {
        auto& model = info.model;
        model.category = category;
        if (model.toneId == 0 && info.hasTone)
            model.toneId = info.tone.id;
        if (model.format.isEmpty())
            model.format = formatFromTone();
        if (model.gear.isEmpty())
            model.gear = gearFromTone();
        if (model.localFilePath == juce::File())
            model.localFilePath = slot;
        if (model.name.isEmpty())
            model.name = summary.fileName;
        model.downloadState = model.localFilePath.existsAsFile() ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
    }
    else if (slotFile.isNotEmpty() && toneId != 0)
    {
        info.hasModel = true;
        auto& model = info.model;
        model.category = category;
        model.toneId = info.hasTone ? info.tone.id : toneId;
        model.format = formatFromTone();
        model.gear = gearFromTone();
        model.name = summary.fileName.isNotEmpty() ? summary.fileName : slot.getFileName();
        model.localFilePath = slot;
        model.downloadState = slot.existsAsFile() ? ModelDownloadState::downloaded : ModelDownloadState::notDownloaded;
        model.supportsLite = summary.supportsLite;
        model.architectureVersion = summary.usesLiteParameter ? "2" : "";
    }

    return info;
}

// Returns an empty block when the file is missing, cannot be decoded or cannot be encoded, so
// callers need only test for emptiness.
juce::MemoryBlock loadArtworkPngData (const juce::File& artwork)
{
    juce::MemoryBlock bytes;
    if (artwork.getFullPathName().isEmpty() || ! artwork.existsAsFile())
        return bytes;

    auto image = juce::ImageFileFormat::loadFrom (artwork);
    if (! image.isValid())
        return bytes;

    const auto larger = juce::jmax (image.getWidth(), image.getHeight());
    if (larger > 512)
    {
        // Scales the longer side to 512 and keeps the proportions: 2048 x 1000 becomes 512 x 250.
        // The minimum of 1 matters for extreme shapes: the short side of 5000 x 3 would round to
        // 0, which is no valid image.
        const auto scaled = [larger] (int side) { return juce::jmax (1, (int) std::lround (side * 512.0 / larger)); };
        juce::Image resized (juce::Image::ARGB, scaled (image.getWidth()), scaled (image.getHeight()), true);
        juce::Graphics g (resized);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, resized.getBounds().toFloat());
        image = resized;
    }

    juce::MemoryOutputStream stream (bytes, false);
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, stream))
        return {};
    // The stream may have grown the block beyond the data; flushing trims it to the bytes written
    // before it is copied out.
    stream.flush();
    return bytes;
}

} // namespace LoadedAssetRecords
} // namespace Karvo::Pelorin::Tone3000
