#pragma once

// The field table of Tone (service/RecordFields.h): every member in its order, with its key,
// the service's key it is read from as it stands, its role and the forms that keep it. The
// recent-models file keeps the tone's identity, its description and the user's marks; the
// saved browser state keeps those and this machine's state too (the cached artwork, the
// manual and sync flags, what of it is downloaded); the browser's own fields are kept
// nowhere. The library index keeps part of a tone under keys of its own
// (library/LibraryIndexFields.h).

#include "service/RecordFields.h"
#include "service/Tone.h"

#include <tuple>

namespace Karvo::Pelorin::Tone3000::ToneFields
{

template <typename Value>
using Field = RecordField<Tone, Value>;

// The service gives no category: the caller of its reader does. Its user's name and avatar
// come from its "user" object, its image from the first of its "images", and the favourite
// mark also from "favorite" (service/ToneJson.cpp).
inline constexpr Field<AssetCategory> category { &Tone::category, "category", "", FieldRole::identity, storedEverywhere };
inline constexpr Field<std::int64_t> id { &Tone::id, "id", "id", FieldRole::identity, storedEverywhere };
inline constexpr Field<juce::String> title { &Tone::title, "title", "title", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> description { &Tone::description, "description", "description", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> userName { &Tone::userName, "userName", "", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> userAvatarUrl { &Tone::userAvatarUrl, "userAvatarUrl", "", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> gear { &Tone::gear, "gear", "gear", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> format { &Tone::format, "format", "format", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> imageUrl { &Tone::imageUrl, "imageUrl", "", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::File> localImagePath { &Tone::localImagePath, "localImagePath", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<bool> manual { &Tone::manual, "manual", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<bool> favorited { &Tone::favorited, "favorited", "favorited", FieldRole::userMark, storedEverywhere };
inline constexpr Field<bool> created { &Tone::created, "created", "created", FieldRole::userMark, storedEverywhere };
inline constexpr Field<bool> favoriteSyncInProgress { &Tone::favoriteSyncInProgress, "favoriteSyncInProgress", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<bool> hasDownloadedModels { &Tone::hasDownloadedModels, "hasDownloadedModels", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<bool> hasSavedModels { &Tone::hasSavedModels, "hasSavedModels", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<juce::StringArray> makes { &Tone::makes, "makes", "makes", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::StringArray> tags { &Tone::tags, "tags", "tags", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> a1ModelsCount { &Tone::a1ModelsCount, "a1ModelsCount", "a1_models_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> a2ModelsCount { &Tone::a2ModelsCount, "a2ModelsCount", "a2_models_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> irsCount { &Tone::irsCount, "irsCount", "irs_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> customModelsCount { &Tone::customModelsCount, "customModelsCount", "custom_models_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> downloadsCount { &Tone::downloadsCount, "downloadsCount", "downloads_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> favoritesCount { &Tone::favoritesCount, "favoritesCount", "favorites_count", FieldRole::description, storedEverywhere };
inline constexpr Field<std::int32_t> availableModelsCount { &Tone::availableModelsCount, "availableModelsCount", "models_count", FieldRole::description, storedEverywhere };
inline constexpr Field<bool> modelsExpanded { &Tone::modelsExpanded, "modelsExpanded", "", FieldRole::browserState };
inline constexpr Field<bool> modelsRequested { &Tone::modelsRequested, "modelsRequested", "", FieldRole::browserState };
inline constexpr Field<bool> modelsLoading { &Tone::modelsLoading, "modelsLoading", "", FieldRole::browserState };
inline constexpr Field<juce::String> modelsError { &Tone::modelsError, "modelsError", "", FieldRole::browserState };

inline constexpr auto all = std::tie (category, id, title, description, userName, userAvatarUrl, gear, format, imageUrl,
                                      localImagePath, manual, favorited, created, favoriteSyncInProgress, hasDownloadedModels,
                                      hasSavedModels, makes, tags, a1ModelsCount, a2ModelsCount, irsCount, customModelsCount,
                                      downloadsCount, favoritesCount, availableModelsCount, modelsExpanded, modelsRequested,
                                      modelsLoading, modelsError);

// The tone field a field of `table` holds: itself for the tone's own table; a table of
// another record declares its own overload (library/LibraryIndexFields.h).
template <typename Value>
constexpr const Field<Value>* toneFieldOf (const Field<Value>& field)
{
    return &field;
}

} // namespace Karvo::Pelorin::Tone3000::ToneFields

namespace Karvo::Pelorin::Tone3000
{

// [any thread] Each field of the tone's description and of the user's marks that `target`
// holds unset (an empty text or list, a count of 0, a mark not set) takes the value of
// `source`, an older copy of the same tone: a new record keeps what it says and borrows
// what it lacks. `table` is the table of `Record`'s fields: ToneFields::all for a Tone, or a
// table whose fields name the tone fields they hold.
template <const auto& table = ToneFields::all, typename Record>
void fillMissingToneFields (Record& target, const Record& source)
{
    using ToneFields::toneFieldOf;

    forEachField<table> ([&target, &source]<const auto& field>
    {
        // Tested at run time: with the undefined-behaviour sanitizer, GCC takes no comparison
        // of an address for a constant.
        const auto* toneField = toneFieldOf (field);
        if (toneField != nullptr && (toneField->role == FieldRole::description || toneField->role == FieldRole::userMark))
            if (auto& value = target.*field.member; isUnsetValue (value))
                value = source.*field.member;
    });
}

} // namespace Karvo::Pelorin::Tone3000
