// The browser's part of the editor's Tab order: the panel's controls, the rows and their
// controls, and the opened pack's controls while it is shown.

#include "ui/browser/ToneBrowserComponent.h"

#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/browser/ToneBrowserRowControls.h"

#include <algorithm>

namespace Karvo::Pelorin::ToneBrowser
{

// Tells whether a component may take a place in the Tab order; null counts as no. A disabled
// parent rules its children out, but isVisible() reads only the component's own flag, so a hidden
// parent does not.
bool isFocusable (const juce::Component* component)
{
    if (component == nullptr || ! component->isVisible() || ! component->getWantsKeyboardFocus())
        return false;
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}

// True if `target` is `area` or lies inside it. Failing that, the component that really has the
// focus is tried, so the answer can be true for a target elsewhere. An area that cannot take the
// focus itself, or a null target, gives false at once.
bool containsKeyboardFocus (juce::Component* area, juce::Component* target)
{
    if (! isFocusable (area) || target == nullptr)
        return false;
    if (area == target || area->isParentOf (target))
        return true;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == area || area->isParentOf (focused));
}

std::vector<juce::Component*> collectKeyboardFocusOrder (ToneBrowserRowComponent& row)
{
    std::vector<juce::Component*> order;
    const auto list = row.getModelListBounds();
    auto addLines = [&]
    {
        // Only lines that lie wholly inside the list count. One cut off by scrolling is left out,
        // so Tab doesn't land on a half-hidden line.
        for (auto& button : row.getModelFocusButtons())
            if (isFocusable (button.get()) && list.contains (button->getBounds()))
                order.push_back (button.get());
    };

    // An opened card has a fixed order: close, favourite, lines, scroll bar. Sorting by position
    // would not give it: in a card of full height the scroll bar starts at y 128 and the first
    // line at 120, so the bar could come before later lines.
    if (row.getIsGrid() && row.getIsOverlayCard())
    {
        if (isFocusable (&row.getOverlayCloseButton()))
            order.push_back (&row.getOverlayCloseButton());
        if (isFocusable (&row.getFavoriteButton()))
            order.push_back (&row.getFavoriteButton());
        addLines();
        if (isFocusable (&row.getScrollbarFocus()))
            order.push_back (&row.getScrollbarFocus());
        return order;
    }

    if (isFocusable (&row.getFavoriteButton()))
        order.push_back (&row.getFavoriteButton());
    if (isFocusable (&row.getExpansionButton()))
        order.push_back (&row.getExpansionButton());
    addLines();
    // Sorts top to bottom, then left to right. The controls are all direct children of the row, so
    // their positions compare directly. In a list row 58 high the expansion button has y 16 and
    // the favourite button y 18, so the expansion button comes first.
    std::sort (order.begin(), order.end(), [] (juce::Component* a, juce::Component* b)
    {
        return a->getY() != b->getY() ? a->getY() < b->getY() : a->getX() < b->getX();
    });
    return order;
}

// Appends a candidate unless it is unfocusable, already in the chain or not wholly in view. What
// "in view" means depends on where it sits: the visible part of the results, the opened card, or
// the panel.
void ToneBrowserComponent::addFocusCandidate (std::vector<juce::Component*>& chain, juce::Component* candidate)
{
    if (! isFocusable (candidate) || std::find (chain.begin(), chain.end(), candidate) != chain.end())
        return;

    if (candidate == &resultsContent || resultsContent.isParentOf (candidate))
    {
        // Both rectangles are in the coordinates of resultsContent. A row cut off at the edge
        // drops out, while those of its controls that still show in full can stay, as each is
        // tested by itself.
        const auto bounds = resultsContent.getLocalArea (candidate, candidate->getLocalBounds());
        if (! resultsViewport.getViewArea().contains (bounds))
            return;
    }
    else if (expandedCard != nullptr && (candidate == expandedCard.get() || expandedCard->isParentOf (candidate)))
    {
        const auto bounds = expandedCard->getLocalArea (candidate, candidate->getLocalBounds());
        if (bounds.getX() < 0 || bounds.getY() < 0 || bounds.getRight() > expandedCard->getWidth() || bounds.getBottom() > expandedCard->getHeight())
            return;
    }
    else
    {
        // A content scrolled in a viewport of its own (the local tree) is seen through that
        // viewport: once scrolled, or taller than the panel, the content itself runs past
        // the panel's edges while it still shows.
        const juce::Component* shown = candidate;
        if (auto* viewport = candidate->findParentComponentOfClass<juce::Viewport>(); viewport != nullptr && viewport->getViewedComponent() == candidate)
            shown = viewport;
        const auto bounds = getLocalArea (shown, shown->getLocalBounds());
        if (bounds.getX() < 0 || bounds.getY() < 0 || bounds.getRight() > getWidth() || bounds.getBottom() > getHeight())
            return;
    }
    chain.push_back (candidate);
}

std::vector<juce::Component*> ToneBrowserComponent::collectFocusChain()
{
    std::vector<juce::Component*> chain;
    if (beingDestroyed)
        return chain;

    // An open card has the Tab order to itself, so the focus cannot wander to the rows behind it.
    // If none of its controls qualifies, the card is added untested, which keeps the chain from
    // being empty.
    if (expandedCard != nullptr)
    {
        for (auto* c : collectKeyboardFocusOrder (*expandedCard))
            addFocusCandidate (chain, c);
        if (chain.empty())
            chain.push_back (expandedCard.get());
        return chain;
    }

    for (auto* tab : { &browseTab, &favoritesTab, &createdTab, &recentTab, &localTab })
        addFocusCandidate (chain, tab);

    if (! isLocal())
    {
        for (juce::Component* c : { (juce::Component*) &categoryCombo, (juce::Component*) &sortCombo, (juce::Component*) gridViewButton.get(),
                                    (juce::Component*) listViewButton.get(), (juce::Component*) &searchBox })
            addFocusCandidate (chain, c);
        if (searchClearButton != nullptr)
            addFocusCandidate (chain, searchClearButton.get());
        addFocusCandidate (chain, &loginCardButton);
        for (auto& row : rows)
        {
            // The row comes before its own controls, so Tab reaches the tone first and then what
            // can be done with it.
            addFocusCandidate (chain, row.get());
            for (auto* c : collectKeyboardFocusOrder (*row))
                addFocusCandidate (chain, c);
        }
        // Must stay last: getLastFocusTarget() steps back one place from the scroll bar to find
        // the last real control.
        addFocusCandidate (chain, &resultsViewport.getVerticalScrollBar());
        return chain;
    }

    // Without a local browser the chain ends with the source tabs.
    if (localBrowser == nullptr)
        return chain;
    for (juce::Component* c : { (juce::Component*) &localBrowser->rootButton, (juce::Component*) &localBrowser->pedalTargetButton,
                                (juce::Component*) &localBrowser->ampTargetButton, (juce::Component*) &localBrowser->cabTargetButton,
                                (juce::Component*) &searchBox })
        addFocusCandidate (chain, c);
    if (searchClearButton != nullptr)
        addFocusCandidate (chain, searchClearButton.get());
    if (localBrowser->hasValidRoot())
        addFocusCandidate (chain, &localBrowser->getTreeContent());
    return chain;
}

// Gives the last entry of the chain, passing over the results' scroll bar. A chain ending in row,
// bar gives the row; one holding just the bar gives null, as an empty one does.
juce::Component* ToneBrowserComponent::getLastFocusTarget()
{
    const auto chain = collectFocusChain();
    auto* bar = &resultsViewport.getVerticalScrollBar();
    if (isFocusable (bar))
        if (auto found = std::find (chain.begin(), chain.end(), bar); found != chain.end())
            return found == chain.begin() ? nullptr : *(found - 1);
    return chain.empty() ? nullptr : chain.back();
}

} // namespace Karvo::Pelorin::ToneBrowser
