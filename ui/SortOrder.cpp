/*
 * Converts search orders to their stored words and back, with best-match as the fallback both
 * ways.
 */
#include "ui/SortOrder.h"

namespace Karvo::Pelorin::Tone3000
{

juce::String sortOrderWord (SortOrder order)
{
    switch (order)
    {
        case SortOrder::bestMatch: return "best-match";
        case SortOrder::newest: return "newest";
        case SortOrder::oldest: return "oldest";
        case SortOrder::trending: return "trending";
        case SortOrder::downloadsAllTime: return "downloads-all-time";
    }

    return "best-match";
}

SortOrder sortOrderFromWord (const juce::String& word)
{
    // Best-match is left out because the fallback covers it. A new order must be added here, or
    // its word would read back as best-match.
    for (auto order : { SortOrder::newest, SortOrder::oldest, SortOrder::trending, SortOrder::downloadsAllTime })
        if (word == sortOrderWord (order))
            return order;

    return SortOrder::bestMatch;
}

} // namespace Karvo::Pelorin::Tone3000
