/*
 * Answers questions about a model file's JSON and fills in the record of a local file. The
 * slimmable test and the document parser both apply the text bound before parsing with a nesting
 * limit. Gear metadata is found by a recursive search that classifies one word at a time and
 * gathers its result in a GearSearch.
 */
#include "library/slots/NamFileInspection.h"

#include "loader/ModelTextBound.h"
#include "rig/Access.h"
#include "service/BoundedJson.h"
#include "service/RecordWords.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Keeps the first non-zero class; a full rig ends the search.
struct GearSearch
{
    NamGearClass result = NamGearClass::none;

    bool note (NamGearClass found)
    {
        // For example "amp" followed by an unknown word stays amp, and a later "amp-cab" replaces
        // it and stops the search.
        if (result == NamGearClass::none || found == NamGearClass::fullRig)
            result = found;
        return found == NamGearClass::fullRig;
    }
};

// Depth-first; true when a full rig ended the search. The document was parsed with a
// nesting limit, so the recursion is bounded.
bool search (const juce::var& value, GearSearch& state)
{
    if (auto* object = value.getDynamicObject())
    {
        // An object's own words are tried before its children, in this order, so an outer
        // "category" of "amp" is noted ahead of a nested "gear". A missing member reads as empty
        // text and classifies as none.
        for (const auto* key : { "gear_type", "gear", "category" })
            if (state.note (classifyGearWords (object->getProperty (key).toString())))
                return true;

        for (const auto& property : object->getProperties())
            if (property.name.toString() != "weights" && search (property.value, state))
                return true;

        return false;
    }

    if (auto* array = value.getArray())
        for (const auto& element : *array)
            if (search (element, state))
                return true;

    return false;
}

} // namespace

bool isSlimmableModelData (const void* data, size_t size)
{
    // Must come before the conversion below, which narrows the size to int. The explicit length
    // means the bytes need no terminating zero.
    if (data == nullptr || size == 0 || ! Karvo::NeuralAmpLoader::isWithinModelTextBound (size))
        return false;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
    return Karvo::NeuralAmpLoader::Access::isSlimmableContainer (parseJsonWithNestingLimit (text));
}

bool isSlimmableModelFile (const juce::File& file)
{
    // A file that yields no bytes is answered false by the size check.
    const auto bytes = Karvo::NeuralAmpLoader::readModelFileWithinBound (file);
    return isSlimmableModelData (bytes.getData(), bytes.getSize());
}

juce::var parseModelDocument (const juce::MemoryBlock& bytes)
{
    // The void var is neither object nor array, so the gear search over it ends with none.
    if (! Karvo::NeuralAmpLoader::isWithinModelTextBound (bytes.getSize()))
        return {};
    return parseJsonWithNestingLimit (bytes.toString());
}

NamGearClass classifyGearWords (const juce::String& word)
{
    // " AMP-CAB " is a full rig, while "amp head" matches nothing because words inside a longer
    // text do not count.
    const auto text = word.trim().toLowerCase();

    for (const auto* fullRig : { "amp-cab", "amp_cab", "amp cab", "amp+cab", "amp/cab", "full-rig", "full rig" })
        if (text == fullRig)
            return NamGearClass::fullRig;

    if (text == "amp" || text == "amplifier")
        return NamGearClass::amp;

    return NamGearClass::none;
}

NamGearClass readNamGearMetadata (const juce::var& document)
{
    GearSearch state;
    search (document, state);
    return state.result;
}

LoadedAssetInfo makeLocalFileAssetInfo (const juce::File& file, AssetCategory category, const juce::String& formatWord,
                                        bool slimmable)
{
    // The gear comes from the category and not from the file's metadata, so a caller must settle
    // the category first.
    const auto gear = gearListForCategory (category).gears;

    LoadedAssetInfo info;
    info.hasTone = true;
    info.tone.category = category;
    info.tone.title = file.getFileNameWithoutExtension();
    info.tone.gear = gear;
    info.tone.format = formatWord;
    info.tone.manual = true;

    info.hasModel = true;
    info.model.category = category;
    info.model.name = file.getFileName();
    info.model.gear = gear;
    info.model.format = formatWord;
    // Set from the same flag as supportsLite below; the two must agree.
    info.model.architectureVersion = slimmable ? "2" : "";
    info.model.downloadState = ModelDownloadState::downloaded;
    info.model.manual = true;
    info.model.collection = ModelCollection::temporary;
    info.model.supportsLite = slimmable;
    return info;
}

} // namespace Karvo::Pelorin::Tone3000
