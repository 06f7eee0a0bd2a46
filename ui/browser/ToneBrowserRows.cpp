// The browser panel's result rows: built from the last snapshot (reused by tone id), laid
// out as a list or a grid of cards, and the grid's opened pack shown over the results.

#include "ui/browser/ToneBrowserComponent.h"

#include "ui/browser/BrowserControllerCalls.h"
#include "ui/browser/PointerPressTracking.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/browser/ToneBrowserRowControls.h"

#include <unordered_map>

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::AuthState;
using Tone3000::BrowserSource;

// Packs what a row needs from the current snapshot: a tone, its models if the snapshot has an
// entry for them, and the callbacks. The callbacks hold the panel's address, so a row must not
// outlive the panel. rebuildRows calls this for each result and again, with overlay set, for the
// opened pack.
RowData ToneBrowserComponent::makeRowData (const Tone3000::Tone& tone, bool overlay)
{
    RowData data;
    data.tone = tone;
    data.isGrid = state.viewMode == Tone3000::BrowserViewMode::grid;
    data.isOverlayCard = overlay;
    data.isSignedIn = state.authState == AuthState::signedIn;
    if (const auto found = state.modelsByTone.find (tone.id); found != state.modelsByTone.end())
        data.models = found->second;

    // The callbacks capture the id by value because tone refers into state.tones, which
    // controllerChanged replaces.
    const auto toneId = tone.id;
    if (! overlay)
    {
        data.onActivate = [this, toneId]
        {
            // This flag is read at the click, whereas the test further down is made when the row
            // data is built; the extra callbacks therefore change only with the next rebuild.
            if (! autoLoadFirstModelOnClick)
                controller.toggleToneModels (toneId);
            else if (toneId != 0)
                openToneAndLoadFirstModel (controller, toneId);
        };
        if (autoLoadFirstModelOnClick)
        {
            data.onToggleModels = [this, toneId] { controller.toggleToneModels (toneId); };
            data.onCloseOverlay = [this, toneId]
            {
                if (state.viewMode == Tone3000::BrowserViewMode::grid)
                {
                    // The flags are set before the controller is called, so that a rebuild caused
                    // by the toggle finds them. Model id 0 asks for the first line that accepts
                    // the focus. If the toggle closes the pack instead, layoutRows clears them.
                    cardFocusPending = true;
                    cardFocusByKeyboard = true;
                    cardFocusModelId = 0;
                    cardFocusRetryPosted = false;
                }
                controller.toggleToneModels (toneId);
            };
        }
        data.onFavoriteChanged = [this, toneId] (bool value) { controller.toggleFavorite (toneId, value); };
        data.onModelChosen = [this, toneId] (const Tone3000::Model& model) { controller.downloadModel (toneId, model); };
        data.onModelRemoveRequested = [this, toneId] (const Tone3000::Model& model) { removeModelFilesFromLibrary (controller, toneId, model); };
        return data;
    }

    data.onActivate = [this, toneId] { controller.toggleToneModels (toneId); };
    data.onCloseOverlay = [this, toneId]
    {
        // Remembered so that rebuildRows can give the focus back to the pack's card in the grid
        // once the overlay is gone.
        toneToRefocus = toneId;
        controller.toggleToneModels (toneId);
    };
    data.onFavoriteChanged = [this, toneId] (bool value) { controller.toggleFavorite (toneId, value); };
    data.onModelChosen = [this, toneId] (const Tone3000::Model& model)
    {
        // A rebuild destroys the overlay and makes a new one, which would lose the focus. The
        // chosen model's id lets the new overlay focus the same line, and the current input mode
        // is kept, so a mouse user is not switched to keyboard navigation.
        cardFocusPending = true;
        cardFocusByKeyboard = keyboardNavigationActive;
        cardFocusModelId = model.id;
        cardFocusRetryPosted = false;
        controller.downloadModel (toneId, model);
    };
    data.onModelRemoveRequested = [this, toneId] (const Tone3000::Model& model) { removeModelFilesFromLibrary (controller, toneId, model); };
    return data;
}

// Works from the snapshot already stored in state. Row components are matched by tone id and
// refreshed, so they survive a new snapshot, while the overlay is made anew each time. Its scroll
// and focus must therefore be saved before it is destroyed and put back afterwards.
void ToneBrowserComponent::rebuildRows()
{
    const bool grid = state.viewMode == Tone3000::BrowserViewMode::grid;

    // Remember the opened pack's scroll and the focused model line.
    if (expandedCard != nullptr)
    {
        if (grid && keyboardNavigationActive && expandedCard->hasKeyboardFocus (true))
        {
            int focusedLine = -1;
            const auto& buttons = expandedCard->getModelFocusButtons();
            for (int i = 0; i < (int) buttons.size(); ++i)
                if (buttons[(size_t) i]->hasKeyboardFocus (true))
                    focusedLine = i;
            cardFocusPending = true;
            cardFocusByKeyboard = true;
            cardFocusRetryPosted = false;
            // The line is kept as a model id, not an index, so it is still found if the list's
            // order changes. Focus on the card itself, with no line focused, gives 0.
            cardFocusModelId = (focusedLine >= 0 && focusedLine < expandedCard->getModels().size())
                                   ? expandedCard->getModels().getReference (focusedLine).id
                                   : 0;
        }
        // These two stay set after the pack is closed, so opening the same pack next restores its
        // scroll; opening a different one replaces them.
        lastExpandedToneId = expandedCard->getTone().id;
        lastExpandedModelScroll = expandedCard->getModelListScroll();
    }

    popupDismissOverlay.reset();
    expandedCard.reset();
    resultsContent.removeChildComponent (loadMoreIndicator.get());

    std::unordered_map<std::int64_t, std::unique_ptr<ToneBrowserRowComponent>> reuse;
    reuse.max_load_factor (1.0f);
    reuse.reserve (rows.size());
    std::vector<std::unique_ptr<ToneBrowserRowComponent>> old;
    for (auto& row : rows)
    {
        if (row == nullptr)
            continue;
        const auto id = row->getTone().id;
        // The lookup comes before the move, as emplace may consume the pointer even when the key
        // already exists. The first row with an id is kept for reuse, and further ones go to old.
        if (reuse.count (id) == 0)
            reuse.emplace (id, std::move (row));
        else
            old.push_back (std::move (row));
    }
    rows.clear();

    if (isLocal())
    {
        // The local source shows no result rows, so all are dropped. layoutRows still runs, as it
        // resets the content size and clears the pending focus request.
        reuse.clear();
        old.clear();
        resultsContent.removeAllChildren();
        layoutRows();
        return;
    }

    for (const auto& tone : state.tones)
    {
        auto data = makeRowData (tone, false);
        std::unique_ptr<ToneBrowserRowComponent> row;
        if (auto found = reuse.find (tone.id); found != reuse.end())
        {
            row = std::move (found->second);
            // Taking the entry out means that a second tone with the same id gets a component of
            // its own, and that what remains in the map at the end belongs to no current result.
            reuse.erase (found);
            row->refresh (std::move (data));
        }
        else
        {
            row = std::make_unique<ToneBrowserRowComponent> (std::move (data));
        }
        rows.push_back (std::move (row));

        if (grid && tone.modelsExpanded)
        {
            // The overlay and the layer behind it are added to the top-level component, so they
            // can cover more than this panel. If more than one tone is expanded, the last one in
            // the results keeps the overlay.
            auto* top = getTopLevelComponent();
            popupDismissOverlay = std::make_unique<PopupDismissOverlay>();
            popupDismissOverlay->onDismiss = [this, id = tone.id] { controller.toggleToneModels (id); };
            popupDismissOverlay->setVisible (true);
            if (top != this)
                top->addChildComponent (*popupDismissOverlay);
            else
                addChildComponent (*popupDismissOverlay);

            expandedCard = std::make_unique<ToneBrowserRowComponent> (makeRowData (tone, true));
            if (tone.id == lastExpandedToneId)
            {
                expandedCard->setModelListScroll (juce::jmax (0, lastExpandedModelScroll));
                expandedCard->syncEmbeddedModelFocusButtons();
                expandedCard->repaint();
            }
            expandedCard->setVisible (true);
            (top != this ? top : this)->addChildComponent (*expandedCard);
        }
    }

    for (auto& row : old)
        resultsContent.removeChildComponent (row.get());
    for (auto& entry : reuse)
        resultsContent.removeChildComponent (entry.second.get());

    // Reused rows are still children of the content, and leaving them attached keeps their focus
    // and stacking order.
    for (auto& row : rows)
        if (row->getParentComponent() != &resultsContent)
            resultsContent.addAndMakeVisible (*row);
    if (state.loadingMore && loadMoreIndicator != nullptr)
        resultsContent.addAndMakeVisible (*loadMoreIndicator);

    layoutRows();

    // Runs after layoutRows, when the row has its bounds. While an overlay is still open the
    // request waits for a later rebuild; once it is closed the request is dropped, even if the
    // tone has left the results.
    if (toneToRefocus != 0 && expandedCard == nullptr)
    {
        for (auto& row : rows)
            if (row->getTone().id == toneToRefocus)
            {
                if (isFocusable (row.get()) && row->isVisible())
                {
                    switchKeyboardNavigationOn();
                    row->grabKeyboardFocus();
                    row->repaint();
                }
                break;
            }
        toneToRefocus = 0;
    }
    resultsContent.repaint();
}

// Places the rows, sizes the scrolled content to hold them, then places the overlay over the
// viewport and at last settles its focus. It must run after the rows and the overlay are in place.
void ToneBrowserComponent::layoutRows()
{
    const int W = resultsViewport.getWidth() - resultsViewport.getScrollBarThickness();
    const int U = juce::jmax (W, 2) - 2;
    int y = 10;
    const bool grid = state.viewMode == Tone3000::BrowserViewMode::grid;

    auto listHeight = [] (const ToneBrowserRowComponent& row)
    {
        if (row.getIsGrid())
            return row.getIsOverlayCard() ? 292 : 104;
        const auto& tone = row.getTone();
        // An expanded row without models still gets one line, for the text that there are none.
        // While the first models load it keeps the closed height of 58.
        if (tone.modelsExpanded && ! (tone.modelsLoading && row.getModels().isEmpty()))
            return 66 + ToneBrowserRowComponent::lineHeight * juce::jmax (1, row.getModels().size());
        return 58;
    };

    if (! grid)
    {
        for (auto& row : rows)
        {
            const int h = listHeight (*row);
            row->setBounds (8, y, juce::jmax (W, 18) - 18, h);
            y += h + 5;
        }
    }
    else if (! rows.empty())
    {
        const int W14 = juce::jmax (W, 14);
        // 316 is a 300 px card and a 16 px gap; the last card needs no gap, hence the 2 left after
        // 14 px of margin. A width of 630 gives 632 / 316 = 2, so the single column below ends
        // just where two cards fit.
        const int n = juce::jmax (1, (W14 + 2) / 316);
        int w, m, g;
        if (W < 630)
        {
            w = juce::jmin (W14 - 14, 336);
            m = juce::jmax (6, (U - w) / 2);
            g = 16;
        }
        else
        {
            w = juce::jmin ((W14 - 14) / n, 300);
            // The spare width is shared equally between the gaps and both margins. At W = 1000
            // there are 3 cards of 300, U is 998 and g is 98 / 4 = 24.
            g = (U - w * n) / (n + 1);
            auto fallback = [&]
            {
                // Used when equal gaps would be under 16 px: the gaps are fixed at 16 and the
                // remainder goes to the margins. At W = 946 three cards need 932 px and the margin
                // becomes 6.
                m = juce::jmax (6, (juce::jmax (W, 2) - (w + 16) * n + 14) / 2);
                g = 16;
            };
            if (g >= 57)
            {
                // Wide gaps are turned into wider cards, up to 336 px. At W = 1260 the gap would
                // be 89 with 300 px cards; w2 is 344, so the cards become 336 and the gap 62.
                const int w2 = (U - 56 * (n + 1)) / n;
                w = juce::jmax (w, juce::jmin (w2, 336));
                g = (U - w * n) / (n + 1);
                if (g < 16)
                    fallback();
                else
                    m = g;
            }
            else if (g < 16)
            {
                fallback();
            }
            else
            {
                m = g;
            }
        }
        const int columns = W < 630 ? 1 : n;
        int k = 0;
        for (auto& row : rows)
        {
            const int h = row->getIsGrid() ? 104 : listHeight (*row);
            row->setBounds (k * (g + w) + m, y, w, h);
            if (++k == columns)
            {
                k = 0;
                y += 104 + 16;
            }
        }
        // An unfinished last line has not been counted yet; it adds the same 120 px as a full one.
        if (k != 0)
            y += 120;
    }

    if (state.loadingMore && loadMoreIndicator != nullptr)
    {
        const int extra = grid ? 3 : 0;
        loadMoreIndicator->setBounds (0, y + 5 + extra, U, 44);
        y += 49 + extra;
    }
    // The content is at least as tall as the viewport, so a short list still fills it.
    resultsContent.setSize (U, juce::jmax (resultsViewport.getHeight(), y));

    if (popupDismissOverlay != nullptr)
        if (auto* parent = popupDismissOverlay->getParentComponent())
        {
            popupDismissOverlay->setBounds (parent->getLocalBounds());
            // The layer goes to the front first and the card after it, or the layer would cover
            // the card.
            popupDismissOverlay->toFront (false);
        }

    if (expandedCard == nullptr)
    {
        cardFocusPending = cardFocusByKeyboard = cardFocusRetryPosted = false;
        cardFocusModelId = 0;
        return;
    }
    if (auto* parent = expandedCard->getParentComponent())
    {
        const int VW = resultsViewport.getWidth(), VH = resultsViewport.getHeight();
        const int width = juce::jmin (juce::jmax (VW, 312) - 32, 560);
        const int height = juce::jmin (juce::jmax (VH, 252) - 32, 292);
        // The overlay is centred on the viewport in the panel's coordinates, 280 to 560 px wide
        // and 220 to 292 px high. Its parent is the top-level component, so the rectangle is
        // converted before use.
        const auto inPanel = juce::Rectangle<int> (resultsViewport.getX() + (VW - width) / 2, resultsViewport.getY() + (VH - height) / 2, width, height);
        expandedCard->setBounds (parent->getLocalArea (this, inPanel));
        expandedCard->toFront (false);
    }
    focusExpandedCardModelAfterLayoutIfNeeded();
}

// Gives the focus to the requested line of the overlay. The request stays pending until finish
// clears it, so that a list still loading is tried again at a later layout.
void ToneBrowserComponent::focusExpandedCardModelAfterLayoutIfNeeded()
{
    if (! cardFocusPending || expandedCard == nullptr)
        return;
    auto finish = [this]
    {
        cardFocusPending = cardFocusByKeyboard = cardFocusRetryPosted = false;
        cardFocusModelId = 0;
    };

    if (cardFocusByKeyboard)
        switchKeyboardNavigationOn();
    else
        recordPointerPress();

    auto& card = *expandedCard;
    const bool loading = card.getTone().modelsLoading;
    if (cardFocusModelId == 0)
    {
        card.syncEmbeddedModelFocusButtons();
        for (int i = 0; i < card.getModels().size(); ++i)
            if (card.focusModelLine (i))
                return finish();
    }
    else
    {
        int index = -1;
        for (int i = 0; i < card.getModels().size(); ++i)
            if (card.getModels().getReference (i).id == cardFocusModelId)
                index = i;
        if (index >= 0 && card.focusModelLine (index))
            return finish();
        // The wanted model is absent or refuses the focus and nothing more is on its way, so the
        // request is given up.
        if (! loading)
            return finish();
    }

    if (card.getModels().isEmpty() && ! loading)
    {
        card.grabKeyboardFocus();
        return finish();
    }
    if (cardFocusRetryPosted || loading)
        return;
    // Reached when models are present but no line took the focus. The flag prevents a second
    // message from being queued; it is cleared before the retry, so that the retry can post again.
    cardFocusRetryPosted = true;
    juce::WeakReference<ToneBrowserComponent> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* panel = weak.get())
        {
            panel->cardFocusRetryPosted = false;
            panel->focusExpandedCardModelAfterLayoutIfNeeded();
        }
    });
}

} // namespace Karvo::Pelorin::ToneBrowser
