#pragma once

// The order of search results, stored in the settings as its word.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class SortOrder : std::int32_t
{
    bestMatch = 0,
    newest = 1,
    oldest = 2,
    trending = 3,
    downloadsAllTime = 4
};

// [any thread] "best-match", "newest", "oldest", "trending", "downloads-all-time";
// "best-match" outside 0 to 4.
juce::String sortOrderWord (SortOrder order);

// [any thread] The order of a word, compared exactly; any other word is best-match.
SortOrder sortOrderFromWord (const juce::String& word);

} // namespace Karvo::Pelorin::Tone3000
