#pragma once

// The field table of a library index entry (LibraryAsset; service/RecordFields.h): every
// key of the index in the order the index writes it, with the entry's member and, where the
// entry holds a field of the tone or of the model it describes, that field of the tone's or
// model's table. The keys are the index's own ("toneTitle" for the tone's title, "modelId"
// for the model's id); the links say which record field each one holds, so that the code
// that fills an entry from a tone or a model, or a tone or a model from an entry, follows the
// records' tables (the copies below, fillMissingToneFields).

#include "library/LibraryAsset.h"
#include "service/ModelFields.h"
#include "service/ToneFields.h"

#include <tuple>

namespace Karvo::Pelorin::Tone3000::LibraryIndexFields
{

template <typename Value>
struct IndexField
{
    Value LibraryAsset::*member;
    const char* key;
    const ToneFields::Field<Value>* tone = nullptr;   // the tone's field the entry holds here
    const ModelFields::Field<Value>* model = nullptr; // the model's field the entry holds here
};

inline constexpr IndexField<ModelCollection> collection { &LibraryAsset::collection, "collection", nullptr, &ModelFields::collection };
inline constexpr IndexField<AssetCategory> category { &LibraryAsset::category, "category", &ToneFields::category, &ModelFields::category };
inline constexpr IndexField<std::int64_t> toneId { &LibraryAsset::toneId, "toneId", &ToneFields::id, &ModelFields::toneId };
inline constexpr IndexField<std::int64_t> modelId { &LibraryAsset::modelId, "modelId", nullptr, &ModelFields::id };
inline constexpr IndexField<juce::String> sourceUrl { &LibraryAsset::sourceUrl, "sourceUrl", nullptr, &ModelFields::modelUrl };
inline constexpr IndexField<juce::String> path { &LibraryAsset::path, "path" };
inline constexpr IndexField<juce::String> displayName { &LibraryAsset::displayName, "displayName", nullptr, &ModelFields::name };
inline constexpr IndexField<juce::String> toneTitle { &LibraryAsset::toneTitle, "toneTitle", &ToneFields::title };
inline constexpr IndexField<juce::String> toneDescription { &LibraryAsset::toneDescription, "toneDescription", &ToneFields::description };
inline constexpr IndexField<juce::String> userName { &LibraryAsset::userName, "userName", &ToneFields::userName };
inline constexpr IndexField<juce::String> userAvatarUrl { &LibraryAsset::userAvatarUrl, "userAvatarUrl", &ToneFields::userAvatarUrl };
inline constexpr IndexField<juce::String> imageUrl { &LibraryAsset::imageUrl, "imageUrl", &ToneFields::imageUrl };
inline constexpr IndexField<juce::StringArray> makes { &LibraryAsset::makes, "makes", &ToneFields::makes };
inline constexpr IndexField<juce::StringArray> tags { &LibraryAsset::tags, "tags", &ToneFields::tags };
inline constexpr IndexField<juce::String> searchText { &LibraryAsset::searchText, "searchText" };
inline constexpr IndexField<juce::String> format { &LibraryAsset::format, "format", &ToneFields::format, &ModelFields::format };
inline constexpr IndexField<juce::String> gear { &LibraryAsset::gear, "gear", &ToneFields::gear, &ModelFields::gear };
inline constexpr IndexField<juce::String> size { &LibraryAsset::size, "size", nullptr, &ModelFields::size };
inline constexpr IndexField<juce::String> architecture { &LibraryAsset::architecture, "architecture", nullptr, &ModelFields::architectureVersion };
inline constexpr IndexField<juce::String> sourceType { &LibraryAsset::sourceType, "sourceType" };
inline constexpr IndexField<bool> supportsLite { &LibraryAsset::supportsLite, "supportsLite", nullptr, &ModelFields::supportsLite };
inline constexpr IndexField<juce::String> imageCachePath { &LibraryAsset::imageCachePath, "imageCachePath" };
inline constexpr IndexField<std::int32_t> a1ModelsCount { &LibraryAsset::a1ModelsCount, "a1ModelsCount", &ToneFields::a1ModelsCount };
inline constexpr IndexField<std::int32_t> a2ModelsCount { &LibraryAsset::a2ModelsCount, "a2ModelsCount", &ToneFields::a2ModelsCount };
inline constexpr IndexField<std::int32_t> irsCount { &LibraryAsset::irsCount, "irsCount", &ToneFields::irsCount };
inline constexpr IndexField<std::int32_t> customModelsCount { &LibraryAsset::customModelsCount, "customModelsCount", &ToneFields::customModelsCount };
inline constexpr IndexField<std::int32_t> downloadsCount { &LibraryAsset::downloadsCount, "downloadsCount", &ToneFields::downloadsCount };
inline constexpr IndexField<std::int32_t> favoritesCount { &LibraryAsset::favoritesCount, "favoritesCount", &ToneFields::favoritesCount };
inline constexpr IndexField<std::int32_t> availableModelsCount { &LibraryAsset::availableModelsCount, "availableModelsCount", &ToneFields::availableModelsCount };
inline constexpr IndexField<bool> metadataOnly { &LibraryAsset::metadataOnly, "metadataOnly" };
inline constexpr IndexField<std::int64_t> createdAtMilliseconds { &LibraryAsset::createdAtMilliseconds, "createdAtMilliseconds" };
inline constexpr IndexField<std::int64_t> updatedAtMilliseconds { &LibraryAsset::updatedAtMilliseconds, "updatedAtMilliseconds" };

inline constexpr auto all = std::tie (collection, category, toneId, modelId, sourceUrl, path, displayName, toneTitle, toneDescription,
                                      userName, userAvatarUrl, imageUrl, makes, tags, searchText, format, gear, size, architecture,
                                      sourceType, supportsLite, imageCachePath, a1ModelsCount, a2ModelsCount, irsCount,
                                      customModelsCount, downloadsCount, favoritesCount, availableModelsCount, metadataOnly,
                                      createdAtMilliseconds, updatedAtMilliseconds);

// The tone field an entry's field holds, or none (fillMissingToneFields).
template <typename Value>
constexpr const ToneFields::Field<Value>* toneFieldOf (const IndexField<Value>& field)
{
    return field.tone;
}

// [any thread] The entry's fields that hold a field of the tone (its category and id, its
// texts, lists and counts) take the tone's values; the entry's other fields stay.
void copyToneIntoEntry (const Tone& tone, LibraryAsset& entry);

// [any thread] The tone's fields that an entry holds take the entry's values.
void copyEntryIntoTone (const LibraryAsset& entry, Tone& tone);

// [any thread] The entry's fields that hold a field of the model take the model's values.
void copyModelIntoEntry (const Model& model, LibraryAsset& entry);

// [any thread] The model's fields that an entry holds take the entry's values.
void copyEntryIntoModel (const LibraryAsset& entry, Model& model);

// [any thread] Each field of the tone's description (its texts, lists and counts) that
// `source` holds, a text or list not empty or a count above 0, replaces the entry's; what
// the source lacks the entry keeps. `source` is the tone or another entry of it. Whether
// any field changed.
bool takeToneDescription (LibraryAsset& entry, const Tone& source);
bool takeToneDescription (LibraryAsset& entry, const LibraryAsset& source);

// [any thread] Whether two entries hold the same value in every field of the index.
bool sameEntry (const LibraryAsset& a, const LibraryAsset& b);

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexFields
