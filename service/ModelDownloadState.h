#pragma once

// Where a model's file stands on this machine. Downloaded and loading both mean the
// file is on disk (loading: it is being loaded into a slot).

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class ModelDownloadState : std::int32_t
{
    notDownloaded = 0,
    downloaded = 1,
    downloading = 2,
    loading = 3,
    error = 4
};

// [any thread] The label model lists show ("Not Downloaded", ...); "Unknown" outside 0 to 4.
juce::String downloadStateLabel (ModelDownloadState state);

} // namespace Karvo::Pelorin::Tone3000
