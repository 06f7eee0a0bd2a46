/*
 * Builds the tone browser panel, places its controls and runs its periodic work. The constructor
 * copies the controller's view state, creates and parents the children, fills the rows, and only
 * then registers for changes and starts the timer. resized() divides workingArea() from the top
 * down into a header row, the search field and the results, and the header's layout depends on the
 * source and sign-in state of that copy. timerCallback() turns pending search text, the scroll
 * position and ended card transitions into requests and repaints.
 */
#include "ui/browser/ToneBrowserComponent.h"

#include "ui/browser/BrowserControllerCalls.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/Theme.h"

#include "PelorinThemeBinaryData.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::AuthState;
using Tone3000::BrowserSource;

namespace
{
void setupSpinner (FrameSpinnerComponent& spinner)
{
    spinner.trackColour = Theme::pick (0x8F29302E, 0x8FB6C0CE);
    spinner.arcColour = Theme::accent.get();
    spinner.setSpinning (true);
}
} // namespace

ToneBrowserComponent::ToneBrowserComponent (Tone3000::Controller& c) : controller (c)
{
    state = controller.getViewState();
    requestStats = controller.getHttpClient().getRequestStats();

    // The four controls refer to this object without owning it. It is declared after them and so
    // destroyed before them, which is why the destructor sets their look and feel back to null.
    lookAndFeel = std::make_unique<ToneBrowserLookAndFeel>();
    searchBox.setLookAndFeel (lookAndFeel.get());
    categoryCombo.setLookAndFeel (lookAndFeel.get());
    sortCombo.setLookAndFeel (lookAndFeel.get());
    resultsViewport.setLookAndFeel (lookAndFeel.get());

    gridViewButton = std::make_unique<ViewModeButton> ("Grid view", PelorinThemeBinaryData::grid2x2_svg, PelorinThemeBinaryData::grid2x2_svgSize);
    listViewButton = std::make_unique<ViewModeButton> ("List view", PelorinThemeBinaryData::list_svg, PelorinThemeBinaryData::list_svgSize);

    logo = std::make_unique<Tone3000LogoComponent>();
    searchClearButton = std::make_unique<SearchClearButton>();
    resultsOverlay = std::make_unique<ResultsViewportOverlay> (resultsViewport);
    localBrowser = std::make_unique<LocalBrowserComponent> (controller);
    loginCard = std::make_unique<BrowseLoginCardComponent>();
    for (auto& divider : tabDividers)
        divider = std::make_unique<FilterSectionDivider>();

    loginCardSpinner = std::make_unique<FrameSpinnerComponent>();
    setupSpinner (*loginCardSpinner);

    // Presses on components outside the panel reach mouseDown() too. The destructor has to take
    // the listener off again.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    configureControls();

    accountSpinner = std::make_unique<FrameSpinnerComponent>();
    setupSpinner (*accountSpinner);
    loadingIndicator = std::make_unique<LoadingIndicatorComponent> ("Loading TONE3000", false);
    loadMoreIndicator = std::make_unique<LoadingIndicatorComponent> ("Loading more", true);

    addAndMakeVisible (*logo);
    addAndMakeVisible (statusLabel);
    addAndMakeVisible (searchBox);
    addChildComponent (*searchClearButton);
    addAndMakeVisible (accountButton);
    addChildComponent (requestRateLabel);
    addChildComponent (*accountSpinner);
    addChildComponent (retryButton);
    addChildComponent (*loginCard);
    addChildComponent (loginCardTitle);
    addChildComponent (loginCardMessage);
    addChildComponent (loginCardButton);
    addChildComponent (*loginCardSpinner);
    addAndMakeVisible (categoryCombo);
    for (auto& divider : tabDividers)
        addAndMakeVisible (*divider);
    for (auto* tab : { &browseTab, &favoritesTab, &createdTab, &recentTab, &localTab })
        addAndMakeVisible (*tab);
    addAndMakeVisible (sortCombo);
    addAndMakeVisible (*gridViewButton);
    addAndMakeVisible (*listViewButton);
    addAndMakeVisible (resultsViewport);
    addChildComponent (*localBrowser);
    // These five belong to the local browser but sit in the header row, outside its bounds, so the
    // panel becomes their parent. The casts give the initialiser list one element type.
    for (juce::Component* control : { (juce::Component*) &localBrowser->rootButton, (juce::Component*) &localBrowser->loadIntoLabel,
                                      (juce::Component*) &localBrowser->pedalTargetButton, (juce::Component*) &localBrowser->ampTargetButton,
                                      (juce::Component*) &localBrowser->cabTargetButton })
        addChildComponent (*control);
    addChildComponent (*resultsOverlay);
    addChildComponent (*loadingIndicator);

    localBrowser->onRootDirectoryChanged = [this]
    {
        updateHeaderAndAuthUi();
        resized();
    };

    resultsViewport.setViewedComponent (&resultsContent, false);
    resultsViewport.setScrollBarsShown (true, false);
    resultsViewport.getVerticalScrollBar().setWantsKeyboardFocus (true);

    updateHeaderAndAuthUi();
    resultsViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                      browserCategoryAccentColour ((int) state.category));
    rebuildRows();
    requestThumbnails();

    // The current snapshot is applied by hand once the panel is registered, so that a change made
    // since state was copied above is not lost.
    controller.addListener (this);
    controllerChanged (controller.getViewState());
    startTimer (16);
}

ToneBrowserComponent::~ToneBrowserComponent()
{
    beingDestroyed = true;
    stopTimer();
    // Asks running jobs to stop and waits up to 1000 ms. Jobs reach the panel through a weak
    // reference, so a message still queued after this finds null.
    thumbnailPool.removeAllJobs (true, 1000);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    controller.removeListener (this);
    searchBox.setLookAndFeel (nullptr);
    categoryCombo.setLookAndFeel (nullptr);
    sortCombo.setLookAndFeel (nullptr);
    resultsViewport.setLookAndFeel (nullptr);
    // resultsContent is declared after the viewport and so destroyed before it; detaching it keeps
    // the viewport from referring to a dead component.
    resultsViewport.setViewedComponent (nullptr, false);
    expandedCard.reset();
    popupDismissOverlay.reset();
    rows.clear();
}

// The position is that of the full area but the size is already 16 px smaller, so resized() adds 8
// px to x and y for equal margins. A content hint of 1000 x 600 at (0, 0) gives 984 x 584, placed
// from x 8 to 992.
juce::Rectangle<int> ToneBrowserComponent::workingArea() const
{
    const auto& content = layoutHints[2];
    if (content.getWidth() > 0 && content.getHeight() > 0)
        return { content.getX(), content.getY(), juce::jmax (content.getWidth(), 16) - 16, juce::jmax (content.getHeight(), 16) - 16 };

    // Without a content hint the area starts below the first row. The defaults give a top of 8 +
    // 58 - 8 + 24 = 82, so a panel 600 px high keeps 584 - 82 = 502 px.
    int ry = 8, rh = 58;
    if (layoutHints[0].getWidth() > 0 && layoutHints[0].getHeight() > 0)
    {
        ry = layoutHints[0].getY();
        rh = layoutHints[0].getHeight();
    }
    const int available = juce::jmax (getHeight() - 16, 0);
    const int top = juce::jmin (available, juce::jmax (ry + rh - 8, -24) + 24);
    return { 0, top, juce::jmax (getWidth() - 16, 0), available - top };
}

// Sizes are clamped to the space left, so controls in a small panel shrink to nothing instead of
// getting negative sizes. Header controls of the mode not in use get empty bounds.
void ToneBrowserComponent::resized()
{
    const auto a = workingArea();
    const int x0 = a.getX() + 8;
    const int x1 = x0 + a.getWidth();
    const int rowH = juce::jmin (a.getHeight(), 36);
    const int cy = a.getY() + 10;
    const int ch = juce::jmax (rowH - 4, 0);
    const bool wide = a.getWidth() >= 1270;

    // The source tabs, centred between the left and right blocks.
    const int gw = juce::jmin (a.getWidth(), wide ? 462 : 378);
    // The limits reserve room for the side blocks: 113 + 76 px for logo and account button on the
    // left, 77 + 6 + 136 + 108 = 327 px for view buttons, sort and category on the right, plus a
    // gap of 8 px (12 when wide). With x 0 and width 1000, lo is 205, hi is 1008 - 378 - 335 =
    // 295, and the centred 319 becomes 295.
    const int lo = a.getX() + (wide ? 209 : 205);
    const int hi = x1 - gw - (wide ? 339 : 335);
    // When both blocks do not fit, the right one keeps its room and the tabs move into the left
    // one's: width 800 gives lo 205 and hi 95, so gx is 95.
    int gx;
    if (hi >= lo)
        gx = juce::jlimit (lo, hi, x0 + a.getWidth() / 2 - gw / 2);
    else
        gx = hi < x0 ? x0 : juce::jmin (juce::jmax (x1 - gw, x0), hi);

    {
        // Pieces are cut from the left, so the order of the calls is the order on screen. The
        // narrow pieces use 372 of 378 px, leaving a last padding of p.
        juce::Rectangle<int> group (gx, cy, gw, ch);
        const int p = wide ? 11 : 6, g = wide ? 5 : 3, dw = wide ? 7 : 5;
        auto take = [&group] (int w) { return group.removeFromLeft (juce::jmin (w, group.getWidth())); };
        take (p);
        tabDividers[0]->setBounds (take (dw));
        take (p);
        browseTab.setBounds (take (wide ? 76 : 64));
        take (g);
        favoritesTab.setBounds (take (wide ? 88 : 78));
        take (g);
        createdTab.setBounds (take (wide ? 76 : 68));
        take (g);
        recentTab.setBounds (take (wide ? 76 : 64));
        take (g);
        localTab.setBounds (take (wide ? 68 : 58));
        take (p);
        tabDividers[1]->setBounds (take (dw));
        tabDividers[2]->setBounds ({});
    }

    const int q = wide ? 12 : 8;
    const int leftStart = x0, leftEnd = juce::jlimit (x0, x1, gx - q);
    const int rightStart = juce::jlimit (x0, x1, gx + gw + q), rightEnd = x1;
    const int leftW = juce::jmax (leftEnd - leftStart, 0), rightW = juce::jmax (rightEnd - rightStart, 0);

    if (isLocal())
    {
        for (juce::Component* c : { (juce::Component*) logo.get(), (juce::Component*) &accountButton, (juce::Component*) accountSpinner.get(),
                                    (juce::Component*) &retryButton, (juce::Component*) &statusLabel, (juce::Component*) &requestRateLabel,
                                    (juce::Component*) &sortCombo, (juce::Component*) gridViewButton.get(), (juce::Component*) listViewButton.get(),
                                    (juce::Component*) &categoryCombo })
            c->setBounds ({});
        localBrowser->rootButton.setBounds (leftStart, cy, juce::jmin (leftW, 136), ch);
        juce::Rectangle<int> block (rightEnd - juce::jmin (rightW, 243), cy, juce::jmin (rightW, 243), ch);
        auto take = [&block] (int w) { return block.removeFromLeft (juce::jmin (w, block.getWidth())); };
        localBrowser->loadIntoLabel.setBounds (take (66));
        take (5);
        localBrowser->pedalTargetButton.setBounds (take (54));
        take (5);
        localBrowser->ampTargetButton.setBounds (take (54));
        take (5);
        localBrowser->cabTargetButton.setBounds (take (54));
    }
    else
    {
        for (juce::Component* c : { (juce::Component*) &localBrowser->rootButton, (juce::Component*) &localBrowser->loadIntoLabel,
                                    (juce::Component*) &localBrowser->pedalTargetButton, (juce::Component*) &localBrowser->ampTargetButton,
                                    (juce::Component*) &localBrowser->cabTargetButton })
            c->setBounds ({});
        // 221 px is 113 up to the account button, 76 for the signed-in button, 6 for a gap and 26
        // for the spinner's slot.
        const int b = juce::jmin (leftW, 221);
        const int centreY = a.getY() + 20;
        const juce::Rectangle<int> logoBounds (leftStart + juce::jmin (juce::jmax (b - 94, 0), 4), centreY - 15 / 2,
                                               juce::jmin (94, b), 15);
        logo->setBounds (logoBounds);

        juce::Rectangle<int> account (leftStart + juce::jmin (leftW, 113), cy, juce::jmax (b - 113, 0), ch);
        const bool busy = state.authState == AuthState::signingIn || state.authState == AuthState::refreshing || state.browserSignInPending;
        if (busy)
        {
            const auto slot = account.removeFromRight (juce::jmin (account.getWidth(), 26));
            account.removeFromRight (juce::jmin (account.getWidth(), 6));
            accountSpinner->setBounds (juce::Rectangle<int> (22, 22).withCentre (slot.getCentre()));
        }
        else
        {
            accountSpinner->setBounds ({});
        }
        const bool signedInWidth = state.authState == AuthState::refreshing || state.authState == AuthState::signedIn;
        const int bh = juce::jmin (ch, 20);
        accountButton.setBounds (account.getX(), centreY - bh / 2, juce::jmin (account.getWidth(), signedInWidth ? 76 : 68), bh);
        retryButton.setBounds ({});
        requestRateLabel.setBounds ({});

        const int sx = juce::jlimit (leftStart, leftStart + b, logoBounds.getX() - 4);
        // With a full 36 px row the logo ends at y + 28 and the label starts 1 px below it, 14 px
        // high.
        const int sy = a.getY() + 12 + juce::jmax (logoBounds.getBottom() - (a.getY() + 8) - 3, 0);
        statusLabel.setBounds (sx, sy, juce::jmax (accountButton.getRight() - sx, 0),
                               juce::jmin (juce::jmax (cy + ch - logoBounds.getBottom(), -1) + 1, 14));

        juce::Rectangle<int> right (rightStart, cy, rightW, ch);
        auto views = right.removeFromRight (juce::jmin (right.getWidth(), 77));
        gridViewButton->setBounds (views.removeFromLeft (juce::jmin (views.getWidth(), 36)));
        views.removeFromLeft (juce::jmin (views.getWidth(), 5));
        listViewButton->setBounds (views.removeFromLeft (juce::jmin (views.getWidth(), 36)));
        if (state.authState == AuthState::signedIn && state.source == BrowserSource::browse)
        {
            right.removeFromRight (juce::jmin (right.getWidth(), 6));
            sortCombo.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 136)));
        }
        else
        {
            sortCombo.setBounds ({});
        }
        categoryCombo.setBounds (right.removeFromLeft (juce::jmin (right.getWidth(), 108)));
    }

    // Each band takes at most what is left. A height of 500 leaves 500 - 36 - 6 - 34 - 11 = 413 px
    // for the results.
    int remaining = a.getHeight() - rowH;
    const int gap = juce::jmin (remaining, 6);
    remaining -= gap;
    const int searchH = juce::jmin (remaining, 34);
    searchBox.setBounds (x0, a.getY() + 8 + rowH + gap, a.getWidth(), searchH);
    remaining -= searchH;
    if (searchClearButton != nullptr)
    {
        searchClearButton->setBounds (x1 - 30, searchBox.getY() + searchBox.getHeight() / 2 - 12, 24, 24);
        searchClearButton->toFront (false);
    }
    const int gap2 = juce::jmin (remaining, 11);
    remaining -= gap2;
    const juce::Rectangle<int> results (x0, searchBox.getBottom() + gap2, a.getWidth(), juce::jmax (remaining, 0));
    resultsViewport.setBounds (results);
    localBrowser->setBounds (results);
    resultsOverlay->setBounds (results);
    loadingIndicator->setBounds (results);

    layoutLoginCard();
    layoutRows();
}

void ToneBrowserComponent::timerCallback()
{
    // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x000000F4 is 500 ms.
    if (searchPending && juce::Time::getMillisecondCounter() - lastSearchEditMs >= 500)
    {
        searchPending = false;
        if (controller.setBrowserSearchText (pendingSearchText) == Tone3000::Controller::SearchTextChange::changed)
            controller.submitCurrentSourceRequest (false);
    }

    // The loading flags keep the timer from asking again while a request runs. With content 1000
    // px high in a 400 px view, the next page is asked for from scroll position 510, where 90 px
    // remain. Content shorter than the view qualifies at once.
    const bool savedSource = state.source == BrowserSource::favorites || state.source == BrowserSource::created;
    if ((! savedSource || state.authState == AuthState::signedIn) && ! state.loading && ! state.loadingMore && state.hasMorePages
        && resultsViewport.isVisible()
        && resultsContent.getHeight() - (resultsViewport.getHeight() + resultsViewport.getViewPositionY()) < 91)
        controller.submitCurrentSourceRequest (true);

    const double now = juce::Time::getMillisecondCounterHiRes();
    // A transition past its duration whose area has not reached its target still needs a paint.
    // One repaint covers the whole panel, so the loop stops there.
    for (const auto& t : cardTransitions)
        if (t.image.isValid() && ! t.targetArea.isEmpty() && t.area != t.targetArea && now - t.startMs >= t.durationMs)
        {
            repaint();
            break;
        }

    // The window reaches 240 px beyond the view above and below: a 400 px view at scroll position
    // 1000 gives y 760 and height 880. A hidden viewport gives an empty window.
    juce::Rectangle<int> wanted;
    if (resultsViewport.isVisible())
        wanted = { 0, resultsViewport.getViewPositionY() - 240, juce::jmax (resultsContent.getWidth(), 0), resultsViewport.getHeight() + 480 };
    if (wanted != thumbnailWindow)
        requestThumbnails();

    requestStats = controller.getHttpClient().getRequestStats();

    // The label has no room in this layout (the footer shows the rate): 60 times a second
    // its text is written only when it can be seen.
    if (! requestRateLabel.getBounds().isEmpty() && requestRateLabel.isShowing())
        requestRateLabel.setText (formatRequestRateText (*this), juce::dontSendNotification);
}

// The global mouse listener also delivers presses made elsewhere, so originalComponent decides.
// The text editor has child components of its own, hence the isParentOf test.
void ToneBrowserComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the search field takes the focus out of it.
    if (searchBox.hasKeyboardFocus (true) && e.originalComponent != &searchBox && ! searchBox.isParentOf (e.originalComponent))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
}

// Runs for focus moves among all the children, so the last state is kept and only a gain or loss
// by the scroll bar repaints, limited to the bar's area of the overlay.
void ToneBrowserComponent::focusOfChildComponentChanged (FocusChangeType)
{
    auto& bar = resultsViewport.getVerticalScrollBar();
    const bool focused = bar.hasKeyboardFocus (true);

    if (focused == resultsBarFocused)
        return;

    resultsBarFocused = focused;

    if (resultsOverlay != nullptr)
        resultsOverlay->repaint (resultsOverlay->getLocalArea (&bar, bar.getLocalBounds()));
}

void ToneBrowserComponent::visibilityChanged() { scheduleRestoreSessionIfShowing(); }
void ToneBrowserComponent::parentHierarchyChanged() { scheduleRestoreSessionIfShowing(); }

// Becoming visible and being parented can each start a delay, so several may be pending; the first
// to find the panel showing sets the flag and the others return. If the panel is hidden when a
// delay ends, the flag stays clear and the next showing starts a new one. The weak reference
// covers a panel deleted meanwhile.
void ToneBrowserComponent::scheduleRestoreSessionIfShowing()
{
    if (! isShowing() || sessionRefreshRequested)
        return;
    juce::WeakReference<ToneBrowserComponent> weak (this);
    juce::Timer::callAfterDelay (300, [weak]
    {
        auto* panel = weak.get();
        if (panel == nullptr || ! panel->isShowing() || panel->sessionRefreshRequested)
            return;
        panel->sessionRefreshRequested = true;
        beginVisibleRefresh (panel->controller);
    });
}

juce::String formatRequestRateText (const ToneBrowserComponent& panel)
{
    const auto stats = panel.getRequestStats();
    return juce::String (stats.requestsThisMinute) + "/min | avg " + juce::String (stats.averagePerMinute, 1);
}

} // namespace Karvo::Pelorin::ToneBrowser
