// The controller's side of the tone browser panel's controls: each changes one field of
// the view state under the lock, so the panel never holds the controller's lock itself.

#include "service/Controller.h"

#include "service/BrowserSessionState.h"

namespace Karvo::Pelorin::Tone3000
{

bool Controller::setBrowserCategory (BrowserCategory category)
{
    // The browser offers only these five; anything else is stored as all.
    if (category != BrowserCategory::pedal && category != BrowserCategory::ampCabCombo && category != BrowserCategory::amp
        && category != BrowserCategory::cab)
        category = BrowserCategory::all;

    const juce::ScopedLock guard (lock);
    if (viewState.category == category)
        return false;
    viewState.category = category;
    return true;
}

bool Controller::setBrowserSortOrder (SortOrder order)
{
    const juce::ScopedLock guard (lock);
    if (viewState.sortOrder == order)
        return false;
    viewState.sortOrder = order;
    return true;
}

Controller::SearchTextChange Controller::setBrowserSearchText (const juce::String& text)
{
    SearchTextChange change;
    {
        const juce::ScopedLock guard (lock);
        if (viewState.searchText == text)
            return SearchTextChange::unchanged;
        change = viewState.searchText.trim() != text.trim() ? SearchTextChange::changed : SearchTextChange::surroundingSpaceOnly;
        viewState.searchText = text;
    }
    if (change == SearchTextChange::surroundingSpaceOnly && browserSessionState != nullptr)
        browserSessionState->store (createStateTree());
    return change;
}

void Controller::setBrowserExpanded (bool expanded)
{
    {
        const juce::ScopedLock guard (lock);
        if (viewState.browserExpanded == expanded)
            return;
        viewState.browserExpanded = expanded;
    }
    if (browserSessionState != nullptr)
        browserSessionState->store (createStateTree());
    publishStateChange();
}

} // namespace Karvo::Pelorin::Tone3000
