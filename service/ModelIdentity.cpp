/*
 * Decides whether two model records stand for the same model and applies that to lists. The lookup
 * and the dedupe compare keys from modelIdentityKey first and the local file second, which catches
 * records whose keys differ but whose file is the same. Keys are built anew at each comparison and
 * never stored, so an edited model is compared by its current fields. The selected flags are set
 * from files alone, against the slot files the caller passes in.
 */
#include "service/ModelIdentity.h"

#include "service/AssetKind.h"

#include <algorithm>

namespace Karvo::Pelorin::Tone3000
{

juce::String modelIdentityKey (const Model& model)
{
    juce::String key = assetCategoryCode (model.category) + "|";

    // With an id, the name and URL stay out of the key, so renaming a model keeps its identity: id
    // 42, format " NAM " and architecture "2" give "id:42|format:nam|arch:2" after the category.
    if (model.id != 0)
        key << "id:" << juce::String (model.id);
    else
        key << "url:" << model.modelUrl << "|name:" << model.name;

    key << "|format:" << model.format.trim().toLowerCase() << "|arch:" << model.architectureVersion.trim().toLowerCase();
    return key;
}

bool isSameModel (const Model& a, const Model& b)
{
    return modelIdentityKey (a) == modelIdentityKey (b);
}

int findModelIndex (const juce::Array<Model>& models, const Model& model, const juce::File& file)
{
    const auto key = modelIdentityKey (model);

    // The whole list is searched by key before any file is compared, so a key match at index 3
    // wins over a file match at index 0.
    for (int i = 0; i < models.size(); ++i)
        if (modelIdentityKey (models.getReference (i)) == key)
            return i;

    if (file != juce::File())
        for (int i = 0; i < models.size(); ++i)
            if (models.getReference (i).localFilePath != juce::File() && sameFilePath (models.getReference (i).localFilePath, file))
                return i;

    return -1;
}

bool dedupeModels (juce::Array<Model>& destination, const juce::Array<Model>& source)
{
    bool appended = false;

    for (const auto& candidate : source)
    {
        const auto key = modelIdentityKey (candidate);
        bool held = false;

        for (const auto& existing : destination)
        {
            held = modelIdentityKey (existing) == key
                || (existing.localFilePath != juce::File() && candidate.localFilePath != juce::File()
                    && sameFilePath (existing.localFilePath, candidate.localFilePath));
            if (held)
                break;
        }

        if (! held)
        {
            destination.add (candidate);
            appended = true;
        }
    }

    return appended;
}

void sortByNaturalName (juce::Array<Model>& models)
{
    std::sort (models.begin(), models.end(), [] (const Model& a, const Model& b)
    {
        if (const auto byName = a.name.compareNatural (b.name); byName != 0)
            return byName < 0;
        if (const auto byArchitecture = a.architectureVersion.compareNatural (b.architectureVersion); byArchitecture != 0)
            return byArchitecture < 0;
        // std::sort does not keep the order of equal elements, so the id settles ties of name and
        // architecture.
        return a.id < b.id;
    });
}

void refreshLocalFileFlags (juce::Array<Model>& models, const juce::File& pedalFile, const juce::File& ampFile,
                            const juce::File& cabFile)
{
    for (auto& model : models)
    {
        // Pedal and cab are tested before the kind, so an impulse response in the pedal category
        // is compared with the pedal slot, while one in the amp category is compared with the cab
        // slot.
        const auto& slotFile = model.category == AssetCategory::pedal ? pedalFile
                             : model.category == AssetCategory::cab   ? cabFile
                             : (isKnownCategory (model.category) && assetKindFromText (model.format) == AssetKind::ir) ? cabFile
                                                                                                                      : ampFile;

        model.selected = slotFile != juce::File() && slotFile.existsAsFile() && model.localFilePath != juce::File()
                      && model.localFilePath.existsAsFile() && sameFilePath (slotFile, model.localFilePath);
    }
}

} // namespace Karvo::Pelorin::Tone3000
