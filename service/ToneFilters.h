#pragma once

// Which tones a browser source, category and search show. Favourites and created lists
// come from the user's own service lists; while signed out only the tones whose models
// are saved in the library may be listed under favourites.

#include "service/AuthState.h"
#include "service/BrowserCategory.h"
#include "service/BrowserSource.h"
#include "service/Model.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The list as the source shows it: favourites all marked favourited; created
// only the signed-in user's own (or, without names to compare, those already marked),
// marked created; other sources unchanged.
juce::Array<Tone> filterTonesForSource (const Tone* tones, int count, BrowserSource source, const juce::String& signedInUserName);

// [any thread] All: the lists of categories 0 to 7 in order. One category: its list,
// keeping only the tones whose own category falls under it.
juce::Array<Tone> tonesForBrowserCategory (const std::map<int, juce::Array<Tone>>& lists, BrowserCategory category);

// [any thread] Whether the trimmed, lower-cased text is empty or found in the tone's
// title, description, author, gear, format, category name, makes or tags.
bool toneMatchesSearchText (const Tone& tone, juce::String text);

// [any thread] A model's file is on disk: downloaded, being loaded, or an existing file.
bool isModelOnDisk (const Model& model);

// [any thread] The tone has models saved in the library (see the rules in the source).
bool toneHasSavedModels (const Tone& tone, const Model* models, int count);

// [any thread] Whether the tone is listed: always but under favourites while signed out,
// where only tones with saved models are.
bool isToneVisibleForSource (const Tone& tone, const Model* models, int count, BrowserSource source, AuthState authState);

} // namespace Karvo::Pelorin::Tone3000
