#pragma once

// The field table of Model (service/RecordFields.h): every member in its order, with its key,
// the service's key it is read from as it stands, its role and the forms that keep it. The
// recent-models file keeps what the service says of a model; the saved browser state keeps
// that and the file on this machine, its collection and its manual flag; the download's
// progress, state and message, the selection mark and the extra text are kept nowhere. The
// library index keeps part of a model under keys of its own (library/LibraryIndexFields.h).

#include "service/Model.h"
#include "service/RecordFields.h"

#include <tuple>

namespace Karvo::Pelorin::Tone3000::ModelFields
{

template <typename Value>
using Field = RecordField<Model, Value>;

// The service gives no category: the caller of its reader does. A missing gear or format
// takes the caller's fallback, and the size and architecture have fallbacks and
// normalisations of their own (service/ToneJson.cpp).
inline constexpr Field<AssetCategory> category { &Model::category, "category", "", FieldRole::identity, storedEverywhere };
inline constexpr Field<std::int64_t> id { &Model::id, "id", "id", FieldRole::identity, storedEverywhere };
inline constexpr Field<std::int64_t> toneId { &Model::toneId, "toneId", "tone_id", FieldRole::identity, storedEverywhere };
inline constexpr Field<juce::String> name { &Model::name, "name", "name", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> modelUrl { &Model::modelUrl, "modelUrl", "model_url", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> gear { &Model::gear, "gear", "gear", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> format { &Model::format, "format", "format", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> size { &Model::size, "size", "size", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> architectureVersion { &Model::architectureVersion, "architectureVersion", "architecture_version", FieldRole::description, storedEverywhere };
inline constexpr Field<ModelDownloadState> downloadState { &Model::downloadState, "downloadState", "", FieldRole::localState };
inline constexpr Field<double> downloadProgress { &Model::downloadProgress, "downloadProgress", "", FieldRole::localState };
inline constexpr Field<juce::File> localFilePath { &Model::localFilePath, "localFilePath", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<juce::String> errorMessage { &Model::errorMessage, "errorMessage", "", FieldRole::localState };
inline constexpr Field<bool> manual { &Model::manual, "manual", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<ModelCollection> collection { &Model::collection, "collection", "", FieldRole::localState, storedInSavedStateOnly };
inline constexpr Field<bool> selected { &Model::selected, "selected", "", FieldRole::browserState };
inline constexpr Field<bool> supportsLite { &Model::supportsLite, "supportsLite", "", FieldRole::description, storedEverywhere };
inline constexpr Field<juce::String> extraText { &Model::extraText, "extraText", "", FieldRole::browserState };

inline constexpr auto all = std::tie (category, id, toneId, name, modelUrl, gear, format, size, architectureVersion, downloadState,
                                      downloadProgress, localFilePath, errorMessage, manual, collection, selected, supportsLite,
                                      extraText);

} // namespace Karvo::Pelorin::Tone3000::ModelFields
