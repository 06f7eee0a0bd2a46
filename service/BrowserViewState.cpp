/*
 * Empties the view's results; clearQuick alone would keep the array's memory, which the next call
 * gives back.
 */
#include "service/BrowserViewState.h"

namespace Karvo::Pelorin::Tone3000
{

void BrowserViewState::clearResults()
{
    tones.clearQuick();
    tones.minimiseStorageOverheads();
    modelsByTone.clear();
    toneListsByCategory.clear();
    loading = false;
    loadingMore = false;
    hasMorePages = false;
}

} // namespace Karvo::Pelorin::Tone3000
