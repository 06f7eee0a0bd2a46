#pragma once

// The small free helpers of the tone lists: the address of a user list page, the gear
// filter of a browser category, and the search text a library entry keeps of a tone.

#include "service/BrowserCategory.h"
#include "service/BrowserSource.h"
#include "service/Model.h"
#include "service/RecordWords.h"
#include "service/Tone.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] "/tones/favorited" for favorites, else "/tones/created", with "page" (at
// least 1) and "page_size".
juce::URL buildUserToneListUrl (BrowserSource source, int page, int pageSize);

// [any thread] The search filter of a category. With `extendedCategories` 1 every
// category has its own gear word; otherwise (the search) only pedal, amp-cab-combo, amp
// and cab do and the others search the default list.
GearQuery gearsParameterForCategory (int& extendedCategories, BrowserCategory category);

// [any thread] The tone's and the model's texts, trimmed and without empty ones, then the
// makes and tags, joined by single spaces.
juce::String buildToneSearchText (const Tone& tone, const Model& model);
void addTrimmedIfNotEmpty (juce::StringArray& list, const juce::String& text);

// [any thread] Trimmed, begins with "https://" (any letter case) and holds no "@".
bool isHttpsUrl (const juce::String& text);

} // namespace Karvo::Pelorin::Tone3000
