#pragma once

// The tone browser panel of the editor: the TONE3000 sources (Browse, Favorites, Created,
// Recent) and the local model library (Local) in one header row of controls, a search
// field and a scrolling results area of tone rows or cards. It owns no service data:
// everything it shows comes from the controller's published snapshots (controllerChanged),
// and every control and row action is one call on the controller, whose next snapshot the
// panel then shows. A 16 ms timer debounces searches (500 ms), asks for the next page when
// fewer than 91 px remain to scroll, keeps the thumbnail window and the request-rate text
// up to date. The first time the panel has been showing for 300 ms it asks the controller
// once to refresh the stored sign-in.
//
// Threads: message thread only, apart from the thumbnail jobs, which decode image files on
// the panel's own two-thread pool and post their images back behind a weak reference.

#include "ui/FrameSpinnerComponent.h"
#include "ui/KeyboardAuthorizedTextButton.h"
#include "ui/ToneBrowserLookAndFeel.h"
#include "ui/browser/KeyboardAuthorizedComboBox.h"
#include "ui/browser/RowData.h"
#include "ui/browser/ToneBrowserRowComponent.h"

#include "service/BrowserViewState.h"
#include "service/ControllerListeners.h"
#include "service/HttpClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace Karvo::Pelorin::ToneBrowser
{

class LocalBrowserComponent;

class ToneBrowserComponent : public juce::Component,
                             public Tone3000::ControllerListener,
                             public juce::Timer
{
public:
    // [message thread] Builds the panel, listens to the controller and starts the timer.
    explicit ToneBrowserComponent (Tone3000::Controller& controller);
    ~ToneBrowserComponent() override;

    // Written by the rig editor in the panel's coordinates: [0] the area the first row is
    // placed under, [2] the content area; [1] and [3] are the rig editor's own.
    std::array<juce::Rectangle<int>, 4> layoutHints;

    // Mirror of the setting "browser"/"autoLoadFirstModelOnClick", written by the rig editor.
    bool autoLoadFirstModelOnClick = true;

    // Controls (texts, items, colours, actions); run again after every appearance change.
    void configureControls();
    // Brings the header controls, sign-in card and loading indicator into line with `state`.
    void updateHeaderAndAuthUi();
    void updateLoginCard();
    void layoutLoginCard();
    // Rebuilds the rows and the opened pack from `state`, reusing rows by tone id.
    void rebuildRows();
    void layoutRows();
    void focusExpandedCardModelAfterLayoutIfNeeded();
    // Thumbnails for the rows near the visible part of the results.
    void requestThumbnails();
    void queueThumbnailLoad (const juce::String& imagePath);
    // [message thread] A decoded thumbnail reached the image cache (or failed to decode).
    void thumbnailArrived (juce::int64 key);
    // The one visible session refresh, asked once the panel has been showing for 300 ms.
    void scheduleRestoreSessionIfShowing();

    // The browser's controls in Tab order, where Shift+Tab enters, and whether the focus is
    // inside an area (the focus traversal of the rig editor).
    std::vector<juce::Component*> collectFocusChain();
    juce::Component* getLastFocusTarget();

    static juce::Colour browserCategoryAccentColour (int category);
    static void styleMutedButton (juce::Button& button);
    static void styleSourceTab (juce::Button& button);
    // The soft card shadow, from a per-theme cache of nine-slice templates.
    static void paintCachedCardShadow (juce::Graphics& g, juce::Rectangle<int> card, int radius, int offsetX, int offsetY,
                                       float opacity, float cornerSize);

    void controllerChanged (const Tone3000::BrowserViewState& snapshot) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // The results frame draws the focus ring of the results scroll bar: it repaints when
    // the focus moves within the panel.
    void focusOfChildComponentChanged (FocusChangeType) override;

    // Read by the rig editor and the tests.
    const Tone3000::BrowserViewState& getState() const noexcept { return state; }
    const std::vector<std::unique_ptr<ToneBrowserRowComponent>>& getRows() const noexcept { return rows; }
    ToneBrowserRowComponent* getExpandedCard() const noexcept { return expandedCard.get(); }
    LocalBrowserComponent& getLocalBrowser() noexcept { return *localBrowser; }
    juce::Viewport& getResultsViewport() noexcept { return resultsViewport; }
    juce::Component& getResultsContent() noexcept { return resultsContent; }
    Tone3000::HttpClient::RequestStats getRequestStats() const noexcept { return requestStats; }
    bool isSearchPending() const noexcept { return searchPending; }
    bool isSessionRefreshRequested() const noexcept { return sessionRefreshRequested; }
    int getPendingThumbnailCount() const noexcept { return (int) pendingThumbnailHashes.size(); }

    class FilterSectionDivider;
    class SearchClearButton;
    class ViewModeButton;
    class LoadingIndicatorComponent;
    class BrowseLoginCardComponent;
    class ResultsViewportOverlay;
    class Tone3000LogoComponent;
    class PopupDismissOverlay;
    class ThumbnailLoadJob;

    // Controls, reachable for the rig editor's focus order and the tests.
    juce::Label statusLabel, requestRateLabel, loginCardTitle, loginCardMessage;
    juce::TextEditor searchBox;
    KeyboardAuthorizedTextButton accountButton, retryButton, loginCardButton;
    KeyboardAuthorizedComboBox categoryCombo, sortCombo;
    KeyboardAuthorizedTextButton browseTab, favoritesTab, createdTab, recentTab, localTab;
    std::unique_ptr<SearchClearButton> searchClearButton;
    std::unique_ptr<ViewModeButton> listViewButton, gridViewButton;
    std::unique_ptr<LoadingIndicatorComponent> loadingIndicator, loadMoreIndicator;
    std::unique_ptr<FrameSpinnerComponent> accountSpinner, loginCardSpinner;
    std::unique_ptr<BrowseLoginCardComponent> loginCard;

private:
    struct CardTransition
    {
        juce::Image image;
        juce::Rectangle<int> area, targetArea;
        double startMs = 0.0, durationMs = 120.0, scale = 1.0;
        int margin = 0;
        bool dark = true; // the theme the image was drawn in
    };

    juce::Rectangle<int> workingArea() const;
    void searchTextChanged();
    void clearSearch();
    void accountClicked();
    void loginCardClicked();
    void categoryChanged();
    void sortChanged();
    void chooseSource (Tone3000::BrowserSource source);
    void updateClearButton();
    void bringPluginWindowToFrontAfterLoginSuccess();
    RowData makeRowData (const Tone3000::Tone& tone, bool overlay);
    void paintBackdrop (juce::Graphics& g, CardTransition& record, juce::Rectangle<int> area, int margin, bool results);
    void addFocusCandidate (std::vector<juce::Component*>& chain, juce::Component* candidate);
    bool isLocal() const noexcept { return state.source == Tone3000::BrowserSource::local; }

    Tone3000::Controller& controller;
    Tone3000::BrowserViewState state;
    Tone3000::HttpClient::RequestStats requestStats;

    std::unique_ptr<Tone3000LogoComponent> logo;
    std::array<std::unique_ptr<FilterSectionDivider>, 3> tabDividers;
    juce::Viewport resultsViewport;
    std::unique_ptr<ResultsViewportOverlay> resultsOverlay;
    bool resultsBarFocused = false; // the results scroll bar held the focus at the last change
    std::unique_ptr<LocalBrowserComponent> localBrowser;
    juce::Component resultsContent;
    std::vector<std::unique_ptr<ToneBrowserRowComponent>> rows;
    std::unique_ptr<PopupDismissOverlay> popupDismissOverlay;
    std::unique_ptr<ToneBrowserRowComponent> expandedCard;
    std::unique_ptr<ToneBrowserLookAndFeel> lookAndFeel;

    std::int64_t lastExpandedToneId = 0;
    int lastExpandedModelScroll = 0;
    bool cardFocusPending = false, cardFocusByKeyboard = false, cardFocusRetryPosted = false;
    std::int64_t cardFocusModelId = 0;
    std::int64_t toneToRefocus = 0;

    juce::Rectangle<int> thumbnailWindow;
    std::array<CardTransition, 2> cardTransitions;
    juce::String pendingSearchText;
    // The field's text as the panel last saw it (set from a snapshot or reported by the
    // field). The field reports edits asynchronously, so a differing text is an edit not
    // yet reported, which a snapshot must not overwrite.
    juce::String lastSeenSearchText;
    juce::uint32 lastSearchEditMs = 0;
    bool searchPending = false;
    bool sessionRefreshRequested = false;
    bool signInSeen = false;
    bool beingDestroyed = false;
    std::set<juce::int64> pendingThumbnailHashes;
    juce::ThreadPool thumbnailPool { 2 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ToneBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneBrowserComponent)
};

// [message thread] The request-rate text: "3/min | avg 1.5".
juce::String formatRequestRateText (const ToneBrowserComponent& panel);

// [message thread] Whether `area` (focusable) is `target`, an ancestor of it, or holds the
// keyboard focus.
bool containsKeyboardFocus (juce::Component* area, juce::Component* target);

// [message thread] The Tab order inside one tone row.
std::vector<juce::Component*> collectKeyboardFocusOrder (ToneBrowserRowComponent& row);

// [message thread] Visible flag set, no disabled ancestor, wants keyboard focus.
bool isFocusable (const juce::Component* component);

} // namespace Karvo::Pelorin::ToneBrowser
