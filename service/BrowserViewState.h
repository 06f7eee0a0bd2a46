#pragma once

// Everything the tone browser shows, as the Controller publishes it: the sign-in state and
// user, the status line, the source and category, the visible tones with their models,
// the loading flags, the library flags, the rate-limit window and the request counts.
// The Controller owns one under its lock; listeners receive independent copies.

#include "service/AuthState.h"
#include "service/BrowserCategory.h"
#include "service/BrowserSource.h"
#include "service/BrowserViewMode.h"
#include "service/Model.h"
#include "service/Tone.h"

#include "ui/SortOrder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace Karvo::Pelorin::Tone3000
{

struct BrowserViewState
{
    AuthState authState = AuthState::signedOut;
    std::int64_t userId = 0;
    juce::String userName;
    juce::String avatarUrl;
    juce::String statusMessage { "Log in to TONE3000 to browse models." };
    // The message of the last sign-in state change: the status line above takes the list
    // operations' texts too, which must not replace why a sign-in failed.
    juce::String authMessage { "Log in to TONE3000 to browse models." };
    juce::String searchText;
    juce::Array<Tone> tones; // visible, in display order
    std::map<std::int64_t, juce::Array<Model>> modelsByTone;
    juce::String libraryDirectory; // the library root's full path
    bool loading = false;      // a first page is being requested
    bool loadingMore = false;  // a further page is being requested
    bool hasMorePages = false;
    bool canRetry = false;     // the status line offers a retry
    // Whether the sign-in offers a retry, set only with a sign-in state change: a list
    // rebuild clears the status line's flag above, and a sign-in that still waits for the
    // web browser must go on being polled and keep offering its retry.
    bool authCanRetry = false;
    bool browserSignInPending = false;
    bool sourceAvailable = false;
    BrowserCategory category = BrowserCategory::all;
    BrowserSource source = BrowserSource::browse;
    SortOrder sortOrder = SortOrder::trending;
    bool signedIn = false;
    bool hasFavorites = false;
    bool hasCreated = false;
    bool hasSavedTones = false;
    bool a2ModelsOnly = true;
    BrowserViewMode viewMode = BrowserViewMode::grid;
    bool browserExpanded = true;
    std::map<int, juce::Array<Tone>> toneListsByCategory; // the source's cached lists by category number
    bool rateLimitAnnounced = false;        // the service named its wait
    std::int64_t rateLimitNotedAt = 0;      // wall-clock ms
    std::int64_t rateLimitedUntil = 0;      // wall-clock ms
    int requestsThisMinute = 0;             // filled in each published copy
    double averageRequestsPerMinute = 0.0;  // likewise

    // [any thread] Empties the tones, their models and the cached lists, and clears the
    // three loading flags; nothing else changes.
    void clearResults();
};

} // namespace Karvo::Pelorin::Tone3000
