// How the browser panel shows what the controller publishes: the snapshot handling, the
// header controls, the sign-in card and the panel's backdrops.

#include "ui/browser/ToneBrowserComponent.h"

#include "ui/browser/BrowserControllerCalls.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::AuthState;
using Tone3000::BrowserSource;
using Tone3000::authStateLabel;

namespace
{
bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

// Called for every snapshot, so a button whose text stays the same is not repainted.
void setTextIfDifferent (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }
}

juce::Colour brightened (juce::Colour c, float amount) { return c.brighter (amount); }
} // namespace

// Number 2 has no case of its own and shares the last return with unknown numbers, so a new
// category gets a usable colour before it is added here.
juce::Colour ToneBrowserComponent::browserCategoryAccentColour (int category)
{
    switch (category)
    {
        case 0: return Theme::text.get();
        case 1: return Theme::pick (0xFFB987FF, 0xFF7F4FC6);
        case 3: return Theme::pick (0xFF58A9FF, 0xFF1F79C8);
        case 4: return Theme::pick (0xFFFF7AA8, 0xFFCC3F73);
        case 5: return Theme::pick (0xFF39D0B4, 0xFF0B806F);
        case 6: return Theme::pick (0xFF62D8F0, 0xFF147C94);
        case 7: return Theme::pick (0xFFC7E85B, 0xFF657A12);
        default: break;
    }
    return Theme::pick (0xFFFF941F, 0xFFC86400);
}

// setColour stores the values as they are now, so after a change of theme this has to be called
// again for the text colours to follow.
void ToneBrowserComponent::styleMutedButton (juce::Button& button)
{
    button.getProperties().set ("browserMutedButton", true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF191714));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFC7B089));
    button.setColour (juce::TextButton::textColourOffId, Theme::text.get());
    button.setColour (juce::TextButton::textColourOnId, Theme::text.get());
}

void ToneBrowserComponent::styleSourceTab (juce::Button& button)
{
    // Must come first: the tab then replaces the button colours set there and keeps the property.
    // In the reverse order the tab's own colours would be lost.
    styleMutedButton (button);
    const auto t = Theme::pick (0xFFA39D90, 0xFF636D7B);
    button.setColour (juce::TextButton::buttonColourId, Theme::window.get().interpolatedWith (t, 0.07f));
    button.setColour (juce::TextButton::buttonOnColourId, t);
    button.setColour (juce::TextButton::textColourOffId, t.withAlpha ((juce::uint8) (darkAppearanceActive ? 0xE0 : 0xF5)));
    button.setColour (juce::TextButton::textColourOnId, Theme::text.get());
}

// Takes over a new snapshot. What is compared or restored later is read from the old state before
// the assignment; then come the header, the layout if needed, and the rows, which read the new
// state.
void ToneBrowserComponent::controllerChanged (const Tone3000::BrowserViewState& s)
{
    const auto oldAuth = state.authState;
    const auto oldSource = state.source;
    auto busyOf = [] (const Tone3000::BrowserViewState& v)
    { return v.authState == AuthState::signingIn || v.authState == AuthState::refreshing || v.browserSignInPending; };
    const bool oldBusy = busyOf (state);
    const int oldPosition = resultsViewport.getViewPositionY();

    // True if the query and the ids of the tones, in their order, are the same, as when only a
    // pack was opened or a download moved on. Loading more results changes the size and so counts
    // as a change.
    bool unchanged = state.source == s.source && state.category == s.category && state.sortOrder == s.sortOrder
                     && state.viewMode == s.viewMode && state.searchText == s.searchText && state.tones.size() == s.tones.size();
    // The flag is part of the loop condition, so lists of different sizes are not indexed and the
    // loop ends at the first difference.
    for (int i = 0; unchanged && i < s.tones.size(); ++i)
        unchanged = state.tones[i].id == s.tones[i].id;

    // Remembers that a sign-in was under way. Without it, a login restored from a refresh would
    // bring the window to the front as well.
    if (s.authState == AuthState::signingIn)
        signInSeen = true;

    state = s;
    requestStats.requestsThisMinute = s.requestsThisMinute;
    requestStats.averagePerMinute = s.averageRequestsPerMinute;

    updateHeaderAndAuthUi();
    thumbnailWindow = {};
    // A change of source, login state or busy state can show or hide controls, so the panel is
    // laid out again; other snapshots go without that.
    if (state.source != oldSource || state.authState != oldAuth || busyOf (state) != oldBusy)
        resized();
    rebuildRows();

    if (unchanged)
    {
        // The old position is limited to what the rebuilt content allows. From 500, with 900 px of
        // content in a 600 px viewport, it becomes 300.
        const int y = oldPosition < 0 ? 0 : juce::jmin (juce::jmax (resultsContent.getHeight() - resultsViewport.getHeight(), 0), oldPosition);
        resultsViewport.setViewPosition (0, y);
    }
    requestThumbnails();
    repaint();

    if (state.authState == AuthState::signedIn && signInSeen && oldAuth != AuthState::signedIn)
    {
        signInSeen = false;
        bringPluginWindowToFrontAfterLoginSuccess();
    }
    else if (state.authState == AuthState::signedOut || state.authState == AuthState::authExpired || state.authState == AuthState::offline)
    {
        signInSeen = false;
    }
}

void ToneBrowserComponent::bringPluginWindowToFrontAfterLoginSuccess()
{
    // The work is posted, so it runs after the current snapshot has been handled. The panel may be
    // deleted or hidden by then, hence the weak reference and the isShowing test.
    juce::WeakReference<ToneBrowserComponent> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        auto* panel = weak.get();
        if (panel == nullptr || ! panel->isShowing())
            return;
        juce::Process::makeForegroundProcess();
        auto* top = panel->getTopLevelComponent();
        top->setVisible (true);
        if (auto* peer = top->getPeer())
            peer->setMinimised (false);
        top->toFront (false);
    });
}

// Brings the controls in line with state. Values are set without notification, or a control's own
// handler would take the update for a user's choice.
void ToneBrowserComponent::updateHeaderAndAuthUi()
{
    const bool local = isLocal();
    const bool signedIn = state.authState == AuthState::signedIn;

    statusLabel.setText (signedIn ? (state.userName.isNotEmpty() ? "Signed in as " + state.userName : juce::String ("Signed in"))
                                  : authStateLabel (state.authState),
                         juce::dontSendNotification);

    if (! local)
    {
        searchBox.setTextToShowWhenEmpty ("Search tones, pedals and IRs", Theme::pick (0x85FFF5E8, 0xEB6F7B8A));
        // The box is overwritten only if the user has not typed since the last text taken from the
        // state. If "fuzz" was last seen and the box now holds "fuzz f", a snapshot carrying an
        // older text leaves it alone.
        if (! searchPending && searchBox.getText() == lastSeenSearchText && searchBox.getText() != state.searchText)
        {
            searchBox.setText (state.searchText, false);
            lastSeenSearchText = state.searchText;
        }
        searchBox.setEnabled (state.sourceAvailable);
    }
    else
    {
        searchBox.setTextToShowWhenEmpty ("Search local files", Theme::pick (0x85FFF5E8, 0xEB6F7B8A));
        // The local source filters through its own component, so a search still waiting for the
        // online results is dropped.
        searchPending = false;
        const auto filter = localBrowser->getSearchText();
        if (filter != searchBox.getText() && searchBox.getText() == lastSeenSearchText)
        {
            searchBox.setText (filter, false);
            lastSeenSearchText = filter;
        }
        searchBox.setEnabled (localBrowser->hasValidRoot());
    }
    searchBox.setVisible (true);
    searchBox.setAlpha (local && ! searchBox.isEnabled() ? 117.0f / 255.0f : 1.0f);

    categoryCombo.setVisible (! local);
    tabDividers[2]->setVisible (! local);
    // Sorting is offered just for browsing while signed in; favourites, created and recent tones
    // are shown without it.
    const bool sortShown = signedIn && state.source == BrowserSource::browse;
    sortCombo.setVisible (sortShown);
    gridViewButton->setVisible (! local);
    listViewButton->setVisible (! local);
    resultsViewport.setVisible (! local);
    localBrowser->setVisible (local);
    // The casts give the braced list one element type, since the controls are of different
    // classes.
    for (juce::Component* control : { (juce::Component*) &localBrowser->rootButton, (juce::Component*) &localBrowser->loadIntoLabel,
                                      (juce::Component*) &localBrowser->pedalTargetButton, (juce::Component*) &localBrowser->ampTargetButton,
                                      (juce::Component*) &localBrowser->cabTargetButton })
        control->setVisible (local);
    for (auto* button : { &localBrowser->rootButton, &localBrowser->pedalTargetButton, &localBrowser->ampTargetButton, &localBrowser->cabTargetButton })
        button->setEnabled (local);
    localBrowser->setAutoLoadOnClick (autoLoadFirstModelOnClick);
    resultsOverlay->setVisible (resultsViewport.isVisible() && ! local);
    categoryCombo.setEnabled (! local);

    updateClearButton();
    updateLoginCard();

    logo->setVisible (! local);
    statusLabel.setVisible (! local);
    accountButton.setVisible (! local);
    requestRateLabel.setVisible (! local);
    accountButton.setEnabled (state.authState != AuthState::signingIn && state.authState != AuthState::refreshing);
    const bool busy = ! local && (state.authState == AuthState::signingIn || state.authState == AuthState::refreshing || state.browserSignInPending);
    // The constructor configures the controls before the spinner and the indicator exist.
    if (accountSpinner != nullptr)
    {
        accountSpinner->setVisible (busy);
        accountSpinner->setSpinning (busy);
    }
    requestRateLabel.setText (formatRequestRateText (*this), juce::dontSendNotification);

    if (loadingIndicator != nullptr)
    {
        // Hidden while more results are being added, as rebuildRows then shows a separate
        // indicator inside the results.
        loadingIndicator->setVisible (! local && state.loading && ! state.loadingMore);
        loadingIndicator->toFront (false);
    }

    // "Log Out" already appears during a refresh, although the button is disabled then. A failed
    // state offers "Retry" only if the controller allows one, otherwise "Log In".
    juce::String accountText = "Log In";
    if (state.authState == AuthState::refreshing || signedIn)
        accountText = "Log Out";
    else if (isRetryState (state.authState) && state.authCanRetry)
        accountText = "Retry";
    setTextIfDifferent (accountButton, accountText);

    retryButton.setVisible (! local && signedIn && state.canRetry);

    // Shifted by one because a JUCE combo box uses id 0 for no selection; the sort box below does
    // the same. Code that reads the ids back has to subtract it.
    categoryCombo.setSelectedId ((int) state.category + 1, juce::dontSendNotification);
    const auto accent = browserCategoryAccentColour ((int) state.category);
    categoryCombo.setColour (juce::ComboBox::focusedOutlineColourId, accent);
    categoryCombo.setColour (juce::ComboBox::textColourId, brightened (accent, 0.18f));
    categoryCombo.setColour (juce::ComboBox::arrowColourId, accent);

    browseTab.setToggleState (state.source == BrowserSource::browse, juce::dontSendNotification);
    favoritesTab.setToggleState (state.source == BrowserSource::favorites, juce::dontSendNotification);
    createdTab.setToggleState (state.source == BrowserSource::created, juce::dontSendNotification);
    recentTab.setToggleState (state.source == BrowserSource::recent, juce::dontSendNotification);
    localTab.setToggleState (state.source == BrowserSource::local, juce::dontSendNotification);
    gridViewButton->setToggleState (state.viewMode == Tone3000::BrowserViewMode::grid, juce::dontSendNotification);
    listViewButton->setToggleState (state.viewMode == Tone3000::BrowserViewMode::list, juce::dontSendNotification);
    sortCombo.setSelectedId ((int) state.sortOrder + 1, juce::dontSendNotification);
    resultsViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, accent);
}

void ToneBrowserComponent::updateClearButton()
{
    // The button may not exist yet, since the header is already updated during construction.
    if (searchClearButton == nullptr)
        return;
    const bool show = searchBox.isVisible() && enabledWithParents (searchBox) && searchBox.getText().isNotEmpty();
    searchClearButton->setVisible (show);
    searchClearButton->setEnabled (show);
}

// Sets the card's texts, button and spinner from the login state. The card is shown in the browse
// source for every state but signedIn; the other sources leave it hidden.
void ToneBrowserComponent::updateLoginCard()
{
    const auto s = state.authState;
    const bool shown = s != AuthState::signedIn && state.source == BrowserSource::browse;

    // The focus is given up before the button can be hidden below. It is kept just where the
    // button offers a retry on a card that stays.
    if (loginCardButton.hasKeyboardFocus (true) && ! (isRetryState (s) && state.source == BrowserSource::browse))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();

    loginCard->setVisible (shown);
    loginCardTitle.setVisible (shown);
    loginCardMessage.setVisible (shown);

    juce::String title, message;
    switch (s)
    {
        case AuthState::signedOut:
            title = "Log in to browse TONE3000";
            message = "Browse, download, and load tones after signing in.";
            break;
        case AuthState::signingIn:
            title = "Signing in";
            message = state.authMessage;
            break;
        case AuthState::refreshing:
            title = "Restoring TONE3000 login";
            message = state.authMessage;
            break;
        // The card is hidden in this state, so both texts stay empty.
        case AuthState::signedIn: break;
        case AuthState::authExpired:
            title = "Login expired";
            message = "Log in again to browse TONE3000.";
            break;
        case AuthState::offline:
        case AuthState::serviceUnavailable:
        case AuthState::error:
            title = authStateLabel (s);
            message = state.authMessage.isNotEmpty() ? state.authMessage : juce::String ("TONE3000 is not available right now.");
            break;
    }
    loginCardTitle.setText (title, juce::dontSendNotification);
    loginCardMessage.setText (message, juce::dontSendNotification);
    loginCardTitle.setColour (juce::Label::textColourId, Theme::text.get());
    loginCardMessage.setColour (juce::Label::textColourId, Theme::pick (0xFFA19B8E, 0xFF717D8C));

    setTextIfDifferent (loginCardButton, state.authCanRetry && isRetryState (s) ? "Retry" : "Log In");
    // No button during signing in or a refresh. The spinner below also turns for a pending browser
    // sign-in, so in a state such as signedOut both can be visible, and layoutLoginCard has a case
    // for that.
    const bool buttonShown = shown && s != AuthState::signingIn && s != AuthState::refreshing;
    loginCardButton.setVisible (buttonShown);
    loginCardButton.setEnabled (buttonShown);

    const bool spinning = shown && (s == AuthState::signingIn || s == AuthState::refreshing || state.browserSignInPending);
    loginCardSpinner->setVisible (spinning);
    loginCardSpinner->setSpinning (spinning);

    // The order of the list matters: each call puts its component above the earlier ones, so the
    // card goes first and its texts, button and spinner end up on top of it.
    if (shown)
        for (juce::Component* c : { (juce::Component*) loginCard.get(), (juce::Component*) &loginCardTitle, (juce::Component*) &loginCardMessage,
                                    (juce::Component*) &loginCardButton, (juce::Component*) loginCardSpinner.get() })
            c->toFront (false);
    // Last, because the layout depends on which of the parts have just been made visible.
    layoutLoginCard();
}

// Centres the card in the results viewport and stacks title, message and controls inside it. Each
// height is taken from what the parts above left over, so a low card squeezes the lower parts
// first.
void ToneBrowserComponent::layoutLoginCard()
{
    if (! loginCard->isVisible())
    {
        // Empty bounds also stop paint from drawing the card's shadow.
        for (juce::Component* c : { (juce::Component*) loginCard.get(), (juce::Component*) &loginCardTitle, (juce::Component*) &loginCardMessage,
                                    (juce::Component*) &loginCardButton, (juce::Component*) loginCardSpinner.get() })
            c->setBounds ({});
        return;
    }
    const auto v = resultsViewport.getBounds();
    const int aw = v.getWidth() - 48, ah = v.getHeight() - 48;
    if (aw < 1 || ah < 1)
        return;
    // At the full 154 px, ih is 122: the title takes 26, a gap 4, the message 36 and a second gap
    // 12. The controls then start at y + 95, a 28 px button centred in a 30 px slot.
    const int cw = juce::jmin (aw, 420), chh = juce::jmin (ah, 154);
    const int x = v.getX() + 24 + (aw - cw) / 2, y = v.getY() + 24 + (ah - chh) / 2;
    loginCard->setBounds (x, y, cw, chh);
    const int iw = juce::jmax (cw, 48) - 48, ih = juce::jmax (chh, 32) - 32, ix = x + 24;
    const int th = juce::jmin (ih, 26);
    loginCardTitle.setBounds (ix, y + 16, iw, th);
    const int gap1 = juce::jmin (ih - th, 4);
    const int mh = juce::jmin (ih - th - gap1, 36);
    loginCardMessage.setBounds (ix, y + 16 + th + gap1, iw, mh);
    const int r = ih - th - gap1 - mh;
    const int gap2 = juce::jmin (r, 12);
    const int by = loginCardMessage.getBottom() + gap2 + (juce::jmin (r - gap2, 30) - 28) / 2;

    const bool spinner = loginCardSpinner->isVisible(), button = loginCardButton.isVisible();
    // 154 is the 24 px spinner, a 14 px gap and the 116 px button, so the button keeps its width
    // when the spinner joins it.
    const int gw = juce::jmin (iw, spinner && button ? 154 : 116);
    const int bx = ix + (iw - gw) / 2;
    if (spinner && button)
    {
        // The spinner is 24 px high beside a 28 px button, hence the 2 px down.
        loginCardSpinner->setBounds (bx - (24 - juce::jmin (gw, 24)) / 2, by + 2, 24, 24);
        const int start = bx + juce::jmin (gw, 24) + juce::jmin (gw - juce::jmin (gw, 24), 14);
        loginCardButton.setBounds (start, by, bx + gw - start, 28);
    }
    else if (spinner)
    {
        loginCardSpinner->setBounds (bx + (gw - 24) / 2, by + 2, 24, 24);
        loginCardButton.setBounds ({});
    }
    else if (button)
    {
        loginCardButton.setBounds (bx, by, gw, 28);
        loginCardSpinner->setBounds ({});
    }
    else
    {
        loginCardSpinner->setBounds ({});
        loginCardButton.setBounds ({});
    }
}

// Painting ---------------------------------------------------------------------------------

void ToneBrowserComponent::paintCachedCardShadow (juce::Graphics& g, juce::Rectangle<int> card, int radius, int offsetX, int offsetY,
                                                  float opacity, float corner)
{
    // Draws a blurred shadow from a small template kept in a cache, so that the blur is computed
    // once for each set of parameters and not at each paint or size.
    const bool dark = darkAppearanceActive;
    // Room around the shape for the blur and its shift: radius 32 with an offset of 7 gives 47 px
    // on each side.
    const int m = radius + juce::jmax (std::abs (offsetX), std::abs (offsetY)) + 8;
    juce::Image image;
    // The theme's cache: kept while any editor is open, released with the last one.
    auto& templates = Theme::getCardShadowCache();
    // The float parameters are compared with a tolerance. Copying the juce::Image shares its
    // pixels, so a hit costs no drawing.
    for (const auto& t : templates)
        if (t.dark == dark && t.radius == radius && t.offsetX == offsetX && t.offsetY == offsetY && std::abs (t.opacity - opacity) < 0.001f
            && std::abs (t.corner - corner) < 0.001f)
            image = t.image;

    if (! image.isValid())
    {
        // The template is a 24 px rounded square with the margin around it, 118 px wide for a
        // margin of 47.
        image = juce::Image (juce::Image::ARGB, 2 * m + 24, 2 * m + 24, true);
        juce::Graphics tg (image);
        juce::Path shape;
        shape.addRoundedRectangle ((float) m, (float) m, 24.0f, 24.0f, corner);
        const auto alpha = (juce::uint8) (opacity <= 0 ? 0 : opacity >= 1 ? 255 : juce::roundToInt (255 * opacity));
        juce::DropShadow (juce::Colour (dark ? 0xFF000000 : 0xFF778391).withAlpha (alpha), radius, { offsetX, offsetY }).drawForPath (tg, shape);
        templates.push_back ({ dark, radius, offsetX, offsetY, opacity, corner, image });
    }

    // Nine slices: unscaled corners, stretched edges and middle.
    const auto target = card.expanded (m);
    // A corner takes at most 42 percent of the target, so two corners cannot overlap on a small
    // card. For a target 80 px wide and a margin of 47 the corner is 34 px and 12 px remain for
    // the middle.
    const int cw = juce::jmin (m, juce::jmax (1, juce::roundToInt (0.42 * target.getWidth())));
    const int chh = juce::jmin (m, juce::jmax (1, juce::roundToInt (0.42 * target.getHeight())));
    const int iw = image.getWidth(), ih = image.getHeight();
    const int tw = target.getWidth(), th = target.getHeight();
    // Source and target cuts use the same corner size, which keeps the corners unscaled; the
    // lengths between the inner cuts differ, and that is where the stretching happens.
    const int xs[] = { 0, cw, iw - cw, iw }, ys[] = { 0, chh, ih - chh, ih };
    const int xd[] = { 0, cw, tw - cw, tw }, yd[] = { 0, chh, th - chh, th };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            const int sw = xs[col + 1] - xs[col], sh = ys[row + 1] - ys[row];
            const int dw = xd[col + 1] - xd[col], dh = yd[row + 1] - yd[row];
            if (sw > 0 && sh > 0 && dw > 0 && dh > 0)
                g.drawImage (image, target.getX() + xd[col], target.getY() + yd[row], dw, dh, xs[col], ys[row], sw, sh);
        }
}

void ToneBrowserComponent::paintBackdrop (juce::Graphics& g, CardTransition& record, juce::Rectangle<int> area, int margin, bool results)
{
    if (record.targetArea.getWidth() != area.getWidth() || record.targetArea.getHeight() != area.getHeight())
    {
        record.targetArea = area;
        record.startMs = juce::Time::getMillisecondCounterHiRes();
    }
    record.durationMs = 0;
    // The image is made in physical pixels so that it stays sharp on dense screens. At scale 2, a
    // 300 px area with a margin of 14 gives an image 656 px wide.
    const double scale = juce::jmax (1.0, (double) juce::Component::getApproximateScaleFactorForComponent (this));
    const int w = area.getWidth(), h = area.getHeight();
    // The position is not compared, since a moved area can use the same image. Neither is the
    // results flag, so one record must serve one kind of backdrop, as paint does with its two
    // records.
    if (! record.image.isValid() || record.area.getWidth() != w || record.area.getHeight() != h || record.margin != margin
        || std::abs (scale - record.scale) > 0.001 || record.dark != darkAppearanceActive)
    {
        // Drawn again after a change of theme too, or the old theme's backdrop would stay.
        const bool dark = darkAppearanceActive;
        record.dark = dark;
        record.image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (scale * (w + 2 * margin))),
                                    juce::jmax (1, juce::roundToInt (scale * (h + 2 * margin))), true);
        juce::Graphics ig (record.image);
        // Moves the origin to the card's corner, so the drawing below uses card coordinates and
        // the shadow falls into the margin around it.
        ig.addTransform (juce::AffineTransform::scale ((float) scale).translated ((float) (scale * margin), (float) (scale * margin)));
        const float W = (float) juce::jmax (w - 1, 0), H = (float) juce::jmax (h - 1, 0);
        const juce::Rectangle<int> card (0, 0, (int) W, (int) H);
        if (! results)
        {
            paintCachedCardShadow (ig, card, dark ? 12 : 10, 0, 2, dark ? 0.34f : 0.20f, 6.0f);
        }
        else
        {
            // The shadow is drawn first; the gradient, the light line near the bottom and the
            // border then go over it.
            paintCachedCardShadow (ig, card, dark ? 32 : 24, 0, dark ? 7 : 5, dark ? 0.70f : 0.34f, 6.0f);
            ig.setGradientFill (juce::ColourGradient (juce::Colour (dark ? 0xDB06090A : 0xDBD1D8E1), 0, 0.5f,
                                                      juce::Colour (dark ? 0x85111311 : 0x85E3E8F0), 0, H + 0.5f, false));
            ig.fillRoundedRectangle (0.5f, 0.5f, W, H, 6.0f);
            // The line starts at 7.5 and ends at W - 6.5, so this test keeps its width above zero.
            if (W - 6.5f > 7.5f)
            {
                ig.setColour (juce::Colour (dark ? 0x0AFFFFFF : 0x8CF8FBFF));
                ig.fillRect (7.5f, (float) juce::roundToInt (H + 0.5f) - 2, W - 14, 1.0f);
            }
            ig.setColour (juce::Colour (dark ? 0xB829302E : 0xE0B6C0CE));
            ig.drawRoundedRectangle (0.5f, 0.5f, W, H, 6.0f, 0.9f);
        }
        record.area = area;
        record.scale = scale;
        record.margin = margin;
    }
    if (! g.isClipEmpty())
        g.drawImage (record.image, juce::Rectangle<int> (area.getX() - margin, area.getY() - margin, w + 2 * margin, h + 2 * margin).toFloat());
}

// The shadows are painted here and not by the search box, viewport or card, because a JUCE
// component is clipped to its own bounds. The children are painted afterwards and cover the
// middle.
void ToneBrowserComponent::paint (juce::Graphics& g)
{
    const auto a = workingArea();
    if (a.getWidth() <= 0 || a.getHeight() <= 0)
        return;
    if (searchBox.isVisible() && ! searchBox.getBounds().isEmpty())
        paintBackdrop (g, cardTransitions[0], searchBox.getBounds(), 14, false);
    if (resultsViewport.isVisible() && ! resultsViewport.getBounds().isEmpty())
        paintBackdrop (g, cardTransitions[1], resultsViewport.getBounds(), 36, true);
    if (loginCard->isVisible() && ! loginCard->getBounds().isEmpty())
    {
        const bool dark = darkAppearanceActive;
        const auto card = loginCard->getBounds().withSizeKeepingCentre (juce::jmax (loginCard->getWidth() - 1, 0), juce::jmax (loginCard->getHeight() - 1, 0));
        // The card is made one pixel smaller and then moved back to its own corner, so the pixel
        // comes off at the right and bottom, as with the W and H of the backdrop.
        paintCachedCardShadow (g, card.withPosition (loginCard->getPosition()), dark ? 26 : 18, 0, dark ? 7 : 4, dark ? 0.58f : 0.24f, 8.0f);
    }
}

} // namespace Karvo::Pelorin::ToneBrowser
