// The browser panel's header controls: their texts, items, fonts and colours, and what
// each of them asks the controller to do.

#include "ui/browser/ToneBrowserComponent.h"

#include "ui/browser/BrowserControllerCalls.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/ToneBrowserComponentParts.h"
#include "ui/SettingsStore.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::AuthState;
using Tone3000::BrowserSource;

namespace
{
// A selector's colours; its menu highlights in `focus`.
void styleSelector (juce::ComboBox& box, juce::Colour focus, juce::Colour textColour, juce::Colour arrow)
{
    // The popup menu takes its colours from the combo box, which is why PopupMenu ids are set on
    // the box. The highlighted item is the window colour moved 16 % towards `focus`, so each
    // selector's menu carries a tint of its own.
    const auto text = Theme::text.get(), window = Theme::window.get();
    box.setColour (juce::ComboBox::backgroundColourId, window.withAlpha ((juce::uint8) 0xDB));
    box.setColour (juce::ComboBox::outlineColourId, Theme::lines.get());
    box.setColour (juce::ComboBox::focusedOutlineColourId, focus);
    box.setColour (juce::ComboBox::textColourId, textColour);
    box.setColour (juce::ComboBox::arrowColourId, arrow);
    box.setColour (juce::PopupMenu::backgroundColourId, Theme::field.get());
    box.setColour (juce::PopupMenu::textColourId, text);
    box.setColour (juce::PopupMenu::highlightedBackgroundColourId, window.interpolatedWith (focus, 0.16f));
    box.setColour (juce::PopupMenu::highlightedTextColourId, text);
}

void styleLabel (juce::Label& label, juce::Justification justification, const juce::Font& font, juce::Colour colour, float minimumScale = 0.7f)
{
    if (label.getJustificationType() != justification)
        label.setJustificationType (justification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setMinimumHorizontalScale (minimumScale);
}
} // namespace

// Sets every text, colour and handler from the current theme and `state`, and can be run again
// when either changes: the combo boxes are emptied before they are filled, and the sign-in texts
// already present are kept. Colours are copied into the controls here, so a theme change shows in
// them only after another run.
void ToneBrowserComponent::configureControls()
{
    const bool dark = darkAppearanceActive;
    const auto text = Theme::text.get(), accent = Theme::accent.get(), muted = Theme::mutedText.get();
    const auto window = Theme::window.get();

    logo->rebuild();

    styleLabel (statusLabel, juce::Justification::centredLeft, Theme::makeFont (1, 0), muted);
    styleLabel (requestRateLabel, juce::Justification::centredLeft, Theme::makeFont (0, 0), muted.withAlpha ((juce::uint8) 0xDB));
    styleLabel (loginCardTitle, juce::Justification::centred, Theme::makeFont (4, 1), text, 0.82f);
    styleLabel (loginCardMessage, juce::Justification::centred, Theme::makeFont (2, 0), muted.brighter (dark ? 0.18f : 0.02f), 0.72f);

    // The hint depends on the source at the time of the call, so it goes stale if the source
    // changes to or from the local one without this being set again.
    searchBox.setTextToShowWhenEmpty (isLocal() ? "Search local files" : "Search tones, pedals and IRs", Theme::pick (0x85FFF5E8, 0xEB6F7B8A));
    searchBox.setMultiLine (false, false);
    searchBox.setScrollbarsShown (false);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setFont (Theme::makeFont (5, 0));
    searchBox.setIndents (42, 0);
    // The order is top, left, bottom, right: the 36 pixels are kept free at the right end, as the
    // indent of 42 does at the left.
    searchBox.setBorder ({ 1, 1, 1, 36 });
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    searchBox.setColour (juce::TextEditor::textColourId, text);
    searchBox.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x42));
    searchBox.setColour (juce::TextEditor::highlightedTextColourId, text);
    searchBox.setColour (juce::CaretComponent::caretColourId, accent);
    // Setting textColourId affects only text entered later. Text already in the box keeps its old
    // colour until it is recoloured here.
    searchBox.applyColourToAllText (text);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    searchClearButton->onClick = [this] { clearSearch(); };

    // A label that is already there may show the account's state, so only an empty one gets the
    // default.
    accountButton.setButtonText (accountButton.getButtonText().isEmpty() ? "Log In" : accountButton.getButtonText());
    retryButton.setButtonText ("Retry");
    if (loginCardButton.getButtonText().isEmpty())
        loginCardButton.setButtonText ("Log In");
    browseTab.setButtonText ("Browse");
    favoritesTab.setButtonText ("Favorites");
    createdTab.setButtonText ("Created");
    recentTab.setButtonText ("Recent");
    localTab.setButtonText ("Local");

    const auto categoryAccent = browserCategoryAccentColour ((int) state.category);
    // On a second run onChange is already attached. Clearing or selecting with a notification
    // would then reach categoryChanged() as if the user had picked something, and could send a
    // request.
    categoryCombo.clear (juce::dontSendNotification);
    categoryCombo.getProperties().set ("toneBrowserCategoryComboBox", true);
    categoryCombo.addItem ("All", 1);
    categoryCombo.addItem ("Pedals", 2);
    categoryCombo.addItem ("Amp & Cab", 3);
    categoryCombo.addItem ("Amps", 4);
    categoryCombo.addItem ("Cabs", 5);
    // Item ids are the enum value plus 1, because JUCE reserves id 0 for "nothing selected".
    // categoryChanged() takes the 1 off again, so the ids above and the enum must stay in step.
    categoryCombo.setSelectedId ((int) state.category + 1, juce::dontSendNotification);
    styleSelector (categoryCombo, categoryAccent, categoryAccent.brighter (0.18f), categoryAccent);

    sortCombo.clear (juce::dontSendNotification);
    sortCombo.addItem ("Best Match", 1);
    sortCombo.addItem ("Newest", 2);
    sortCombo.addItem ("Trending", 4);
    sortCombo.addItem ("Most Downloaded", 5);
    // The menu order is free, but the ids follow the enum: Oldest stands last and still has id 3,
    // for enum value 2. Renumbering the items by position would select the wrong order.
    sortCombo.addItem ("Oldest", 3);
    sortCombo.setSelectedId ((int) state.sortOrder + 1, juce::dontSendNotification);
    styleSelector (sortCombo, accent, text, muted);

    for (auto* button : { &accountButton, &retryButton, &loginCardButton })
        styleMutedButton (*button);
    // Comes after styleMutedButton() so that these colours have the last word on the card's
    // button.
    loginCardButton.setColour (juce::TextButton::buttonColourId, window.interpolatedWith (accent, dark ? 0.14f : 0.08f));
    loginCardButton.setColour (juce::TextButton::buttonOnColourId, accent);
    loginCardButton.setColour (juce::TextButton::textColourOffId, accent.brighter (dark ? 0.18f : 0.02f));
    loginCardButton.setColour (juce::TextButton::textColourOnId, text);
    styleMutedButton (*gridViewButton);
    styleMutedButton (*listViewButton);
    for (auto* tab : { &browseTab, &favoritesTab, &createdTab, &recentTab, &localTab })
        styleSourceTab (*tab);

    accountButton.onClick = [this] { accountClicked(); };
    retryButton.onClick = [this] { controller.login(); };
    loginCardButton.onClick = [this] { loginCardClicked(); };
    categoryCombo.onChange = [this] { categoryChanged(); };
    browseTab.onClick = [this] { chooseSource (BrowserSource::browse); };
    favoritesTab.onClick = [this] { chooseSource (BrowserSource::favorites); };
    createdTab.onClick = [this] { chooseSource (BrowserSource::created); };
    recentTab.onClick = [this] { chooseSource (BrowserSource::recent); };
    localTab.onClick = [this] { chooseSource (BrowserSource::local); };
    sortCombo.onChange = [this] { sortChanged(); };
    listViewButton->onClick = [this] { controller.setViewMode (Tone3000::BrowserViewMode::list); };
    gridViewButton->onClick = [this] { controller.setViewMode (Tone3000::BrowserViewMode::grid); };

    updateHeaderAndAuthUi();
}

// Local files are filtered at once. For the other sources nothing is sent here: the text, the time
// and a flag are stored, and each further edit overwrites the text and moves the time forward, so
// a wait measured from lastSearchEditMs starts afresh with every keystroke.
void ToneBrowserComponent::searchTextChanged()
{
    lastSeenSearchText = searchBox.getText();
    if (isLocal())
    {
        localBrowser->setSearchText (searchBox.getText());
    }
    else
    {
        pendingSearchText = searchBox.getText();
        lastSearchEditMs = juce::Time::getMillisecondCounter();
        searchPending = true;
    }
    updateClearButton();
}

void ToneBrowserComponent::clearSearch()
{
    // The `true` makes the editor report the change, so an emptied box goes through
    // searchTextChanged() like typed text. JUCE posts that report, so it arrives after this method
    // has returned; a box that was already empty reports nothing.
    searchBox.setText ({}, true);
    searchBox.grabKeyboardFocus();
}

// A click on the tab of the current source does nothing, so it causes no reload.
void ToneBrowserComponent::chooseSource (BrowserSource source)
{
    if (state.source != source)
        controller.setBrowserSource (source);
}

void ToneBrowserComponent::categoryChanged()
{
    const int id = categoryCombo.getSelectedId();
    // Ids outside 2 to 8, including 0 for no selection, fall back to `all`. Id 3, "Amp & Cab",
    // becomes enum value 2.
    const auto category = (id >= 2 && id <= 8) ? (Tone3000::BrowserCategory) (id - 1) : Tone3000::BrowserCategory::all;
    if (category == state.category)
        return;
    // The controller must know the new category before the request goes out, since the request is
    // made for its current settings.
    controller.setBrowserCategory (category);
    controller.submitCurrentSourceRequest (false);
}

void ToneBrowserComponent::sortChanged()
{
    const int id = sortCombo.getSelectedId();
    const auto order = (id >= 2 && id <= 5) ? (Tone3000::SortOrder) (id - 1) : Tone3000::SortOrder::bestMatch;
    // An order the controller turns down is neither saved nor requested.
    if (! controller.setBrowserSortOrder (order))
        return;
    // Stored as a word, not as the enum's number, so reordering the enum does not change the
    // meaning of a saved setting.
    SettingsStore::writeValue ("browser", "sort", Tone3000::sortOrderWord (order));
    controller.submitCurrentSourceRequest (false);
}

void ToneBrowserComponent::accountClicked()
{
    // The button has two roles. Signed in or refreshing, it signs out; in any other state it
    // starts a sign-in and returns early. A retry through login() needs both a retry state and
    // authCanRetry, otherwise beginLogin() starts from the beginning.
    const auto s = state.authState;
    if (s != AuthState::refreshing && s != AuthState::signedIn)
    {
        if (isRetryState (s) && state.authCanRetry)
            controller.login();
        else
            controller.beginLogin();
        return;
    }

    // The controller's sign-out stops the callback listener, forgets the attempt, deletes
    // the stored session, drops replies to earlier requests and rebuilds the saved lists.
    controller.signOut();
    const juce::String message ("Signed out of TONE3000. Showing saved tones.");
    // Asked of the controller and not read from `state`, so that it is the source in force after
    // signOut(). Only the three saved lists get the message; for browse and local the sign-in
    // state stays as signOut() left it.
    const auto source = controller.getViewState().source;
    if (source == BrowserSource::recent || source == BrowserSource::favorites || source == BrowserSource::created)
        controller.setAuthState (AuthState::signedOut, message, false);
}

// Chooses between retry and new sign-in as accountClicked() does, but has no sign-out branch.
void ToneBrowserComponent::loginCardClicked()
{
    if (state.authCanRetry && isRetryState (state.authState))
        controller.login();
    else
        controller.beginLogin();
}

} // namespace Karvo::Pelorin::ToneBrowser
