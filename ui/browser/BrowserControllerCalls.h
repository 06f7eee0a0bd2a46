#pragma once

// The controller operations that the browser's rows and timer name by what they do, mapped
// onto the controller's own operations in one place.

#include "service/Controller.h"

namespace Karvo::Pelorin::ToneBrowser
{

// [message thread] Opens the tone's model list and loads its first model (at once when the
// list is known, else when it arrives).
inline void openToneAndLoadFirstModel (Tone3000::Controller& controller, std::int64_t toneId)
{
    const auto state = controller.getViewState();
    for (const auto& tone : state.tones)
        if (tone.id == toneId && tone.modelsExpanded)
        {
            // Already open: the toggle would close it, so only the first model is loaded.
            controller.loadFirstModelOfTone (toneId);
            return;
        }
    controller.toggleToneModels (toneId, true);
}

// [message thread] Deletes the model's files from the library collections.
inline void removeModelFilesFromLibrary (Tone3000::Controller& controller, std::int64_t toneId, const Tone3000::Model& model)
{
    controller.deleteModelFromLibrary (toneId, model);
}

// [any thread] The sign-in states in which the last failure may be retried.
inline bool isRetryState (Tone3000::AuthState s)
{
    using Tone3000::AuthState;
    return s == AuthState::signedOut || s == AuthState::authExpired || s == AuthState::offline || s == AuthState::serviceUnavailable
           || s == AuthState::error;
}

// [message thread] Shows "Refreshing" and restores the stored sign-in for the visible browser.
inline void beginVisibleRefresh (Tone3000::Controller& controller) { controller.restoreSessionFromKeychain(); }

} // namespace Karvo::Pelorin::ToneBrowser
