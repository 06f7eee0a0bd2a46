// The rig editor's look as a user meets it: every alert of the process in the themed look
// once an editor has been built (also after it closed), and a theme switch that reaches
// the controls of the browser's Local tab, whose selected "Load into" toggle stays
// readable in both themes.

#include "RigEditorFixture.h"

#include "presets/PresetFileFormat.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/SettingsStore.h"
#include "ui/Theme.h"
#include "ui/browser/LocalBrowserComponent.h"
#include "ui/browser/LocalBrowserTreeContent.h"

#include <gtest/gtest.h>

namespace uitest
{

using namespace plugintest;

namespace
{

using Karvo::Pelorin::getSharedAmpLookAndFeel;

// Whether `lookAndFeel` builds alert windows in the themed look (a drop shadow and no
// task-bar entry, 31-pixel buttons), as JUCE's message boxes build them with it.
bool buildsThemedAlerts (juce::LookAndFeel& lookAndFeel)
{
    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow ("Sound Load Failed", "Message", "OK", {}, {},
                                                                            juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    return alert != nullptr && alert->getLookAndFeel().getAlertBoxWindowFlags() == juce::ComponentPeer::windowHasDropShadow
           && alert->getLookAndFeel().getAlertWindowButtonHeight() == 31;
}

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

using RigEditorAppearance = RigEditor;

TEST_F (RigEditorAppearance, everyAlertTakesTheThemedLookOnceAnEditorIsBuiltAndAfterItCloses)
{
    open();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &getSharedAmpLookAndFeel());
    // Alerts with no component ("Sound Load Failed", the library's) use the default look;
    // the preset alerts are attached to the plug-in window, which has no look of its own.
    EXPECT_TRUE (buildsThemedAlerts (juce::LookAndFeel::getDefaultLookAndFeel()));
    EXPECT_TRUE (buildsThemedAlerts (window->getLookAndFeel()));

    window.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &getSharedAmpLookAndFeel());
    EXPECT_TRUE (buildsThemedAlerts (juce::LookAndFeel::getDefaultLookAndFeel())) << "later alerts keep the theme";
}

TEST_F (RigEditorAppearance, aThemeSwitchRestylesTheLocalTabEachWay)
{
    auto& rig = open();
    ASSERT_NE (rig.toneBrowser, nullptr);
    auto& local = rig.toneBrowser->getLocalBrowser();
    local.setLoadTarget (0);
    auto* manager = Karvo::Pelorin::AppearanceManager::getInstance();

    // The colours of the Local tab's own controls, dark theme first (hand-written from the
    // local browser's palette).
    struct Expected
    {
        bool dark;
        juce::uint32 rootText, pedal, amp, cab, textOn, label, thumb;
    };
    const Expected themes[] = {
        { false, 0xF5636D7B, 0xFF7F4FC6, 0xFF1F79C8, 0xFFCC3F73, 0xFF182331, 0xE66F7B8A, 0xC2C86400 },
        { true, 0xE0A39D90, 0xFFB987FF, 0xFF58A9FF, 0xFFFF7AA8, 0xFFFFF5E8, 0xE6918A7A, 0xC2FF941F },
        { false, 0xF5636D7B, 0xFF7F4FC6, 0xFF1F79C8, 0xFFCC3F73, 0xFF182331, 0xE66F7B8A, 0xC2C86400 },
    };

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.dark ? "dark" : "bright");
        manager->setDarkMode (theme.dark, true);
        const auto colour = [] (juce::Component& c, int id) { return c.findColour (id).getARGB(); };

        EXPECT_EQ (colour (local.rootButton, juce::TextButton::textColourOffId), theme.rootText);
        EXPECT_EQ (colour (local.pedalTargetButton, juce::TextButton::buttonOnColourId), theme.pedal);
        EXPECT_EQ (colour (local.ampTargetButton, juce::TextButton::buttonOnColourId), theme.amp);
        EXPECT_EQ (colour (local.cabTargetButton, juce::TextButton::buttonOnColourId), theme.cab);
        EXPECT_EQ (colour (local.loadIntoLabel, juce::Label::textColourId), theme.label);
        EXPECT_EQ (colour (local.getTreeViewport().getVerticalScrollBar(), juce::ScrollBar::thumbColourId), theme.thumb);

        for (auto* toggle : { &local.pedalTargetButton, &local.ampTargetButton, &local.cabTargetButton })
        {
            EXPECT_EQ (colour (*toggle, juce::TextButton::textColourOnId), theme.textOn) << toggle->getButtonText();
            EXPECT_EQ (colour (*toggle, juce::TextButton::buttonColourId),
                       Karvo::Pelorin::Theme::window.get().interpolatedWith (toggle->findColour (juce::TextButton::buttonOnColourId), 0.07f).getARGB())
                << toggle->getButtonText();
        }

        // The selected toggle ("Amp") is drawn with its text over the window colour tinted
        // 18 % towards its accent.
        ASSERT_TRUE (local.ampTargetButton.getToggleState());
        const auto fill = Karvo::Pelorin::Theme::window.get().interpolatedWith (local.ampTargetButton.findColour (juce::TextButton::buttonOnColourId), 0.18f);
        EXPECT_GE (contrast (local.ampTargetButton.findColour (juce::TextButton::textColourOnId), fill), 4.5);
    }
}

TEST_F (RigEditorAppearance, theBrowsersCardShadowsStayInTheThemesCacheUntilTheWindowCloses)
{
    open (true);
    window->createComponentSnapshot (window->getLocalBounds()); // the browser paints its cards
    ASSERT_TRUE (Karvo::Pelorin::Theme::hasCardShadowCache());
    EXPECT_FALSE (Karvo::Pelorin::Theme::getCardShadowCache().empty());

    window.reset();
    EXPECT_FALSE (Karvo::Pelorin::Theme::hasCardShadowCache());
}

TEST_F (RigEditorAppearance, aLocalPackSelectorStandsOverNoTextOfItsTile)
{
    auto& rig = open (true);
    const auto pack = settingsFolder.getChildFile ("My Amps");
    pack.createDirectory();
    for (auto name : { "Crunch.nam", "Lead.nam" })
        pack.getChildFile (name).replaceWithData (delayModel (1).getData(), delayModel (1).getSize());
    rig.ampTile->filesDropped ({ pack.getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return rig.ampTile->isLoaded() && rig.ampPackSelector.isVisible(); }));
    ASSERT_TRUE (waitUntilSettled()); // the load's publications have reached the tile

    // The tile alone (its selector is a sibling over it): where the selector stands it
    // paints nothing but its card.
    const auto tile = rig.ampTile->createComponentSnapshot (rig.ampTile->getLocalBounds(), false, 1.0f);
    const auto strip = rig.ampTile->getLocalArea (&rig, rig.ampPackSelector.getBounds());
    const auto card = tile.getPixelAt (strip.getX(), strip.getY());
    int marked = 0;

    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            marked += tile.getPixelAt (x, y) != card ? 1 : 0;

    EXPECT_EQ (marked, 0) << "the title or file name lies under the pack selector";
}

// The states of this file in both themes, for a person to look at: each theme reached by
// a switch from the other, as a user switches.
TEST_F (RigEditorAppearance, snapshotsOfTheStatesAUserMeets)
{
    const auto root = settingsFolder.getChildFile ("Local Models");
    const auto model = delayModel (1);
    root.getChildFile ("Amps").createDirectory();
    for (auto name : { "Amps/Crunch.nam", "Amps/Lead.nam", "Clean.nam" })
        root.getChildFile (name).replaceWithData (model.getData(), model.getSize());
    root.getChildFile ("Room.wav").replaceWithData (impulseWav().getData(), impulseWav().getSize());
    Karvo::Pelorin::SettingsStore::writeValue ("localBrowser", "rootDirectory", root.getFullPathName());
    Karvo::Pelorin::SettingsStore::writeValue ("browser", "autoLoadFirstModelOnClick", false);

    auto& rig = open (true);
    rig.pedalTile->filesDropped ({ root.getChildFile ("Clean.nam").getFullPathName() }, 5, 5);
    rig.ampTile->filesDropped ({ root.getChildFile ("Amps").getFullPathName() }, 5, 5);
    rig.cabTile->filesDropped ({ root.getChildFile ("Room.wav").getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return rig.pedalTile->isLoaded() && rig.ampTile->isLoaded() && rig.cabTile->isLoaded() && rig.ampPackSelector.isVisible(); }));
    auto* manager = Karvo::Pelorin::AppearanceManager::getInstance();

    const auto bothThemes = [&] (const juce::String& name)
    {
        for (const bool dark : { true, false })
        {
            manager->setDarkMode (! dark, true);
            manager->setDarkMode (dark, true);
            pumpFor (30);
            writeEditorSnapshot (*window, name + (dark ? "_dark" : "_bright"));
        }
    };
    bothThemes ("state_local_pack_in_the_amp_slot");

    // Keyboard focus on a tile's clear button, then in the open post-EQ reset popover.
    Karvo::Pelorin::keyboardNavigationActive = true;
    rig.cabTile->clearButton.grabKeyboardFocus();
    bothThemes ("state_focus_on_a_clear_button");
    rig.toggleEqResetPopover();
    bothThemes ("state_eq_reset_popover");
    rig.toggleEqResetPopover();
    Karvo::Pelorin::keyboardNavigationActive = false;
    rig.openPdcPopover (AmpEditorComponent::PdcOffsetSlot::cab);
    bothThemes ("state_delay_popover_of_the_cab");
    rig.dismissPdcPopover();

    // The preset field, then its list, reached from the keyboard.
    Karvo::Pelorin::keyboardNavigationActive = true;
    rig.presetMenu.grabKeyboardFocus();
    bothThemes ("state_focus_on_the_preset_field");
    const auto presets = Karvo::Pelorin::PelorinPresetMenu::getPresetFolder();
    presets.createDirectory();
    for (auto name : { "Clean Lead", "Crunch Rig" })
        ASSERT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (presets.getChildFile (juce::String (name) + ".pelorinpreset"), savedState()));
    rig.presetMenu.showPresetBrowser (true);
    bothThemes ("state_preset_list_focused");
    rig.presetMenu.showPresetBrowser (false);
    Karvo::Pelorin::keyboardNavigationActive = false;

    // The Local tab with its tree, the tree focused and its first row selected by Down.
    ASSERT_NE (rig.toneBrowser, nullptr);
    rig.toneBrowser->localTab.triggerClick();
    auto& local = rig.toneBrowser->getLocalBrowser();
    ASSERT_TRUE (pumpUntil ([&] { return local.isVisible() && local.getRows().size() == 3; }));
    local.setLoadTarget (2);
    bothThemes ("state_local_tab");
    local.getTreeContent().grabKeyboardFocus();
    Karvo::Pelorin::keyboardNavigationActive = true;
    bothThemes ("state_local_tree_focused");
    local.getTreeContent().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    bothThemes ("state_local_tree_first_row");
    Karvo::Pelorin::keyboardNavigationActive = false;

    // A sign-in that failed (no service runs here), then, once its last replies are in, a
    // visit to Recent and Browse again, as a user meets it: the retry is still offered.
    window->getController().setWebBrowserOpenerForTesting ([] (const juce::URL&) { return false; });
    rig.toneBrowser->browseTab.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.toneBrowser->getState().source == Karvo::Pelorin::Tone3000::BrowserSource::browse; }));
    rig.toneBrowser->loginCardButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.toneBrowser->getState().authState == Karvo::Pelorin::Tone3000::AuthState::error; }));
    ASSERT_TRUE (waitUntilSettled());
    rig.toneBrowser->recentTab.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.toneBrowser->getState().source == Karvo::Pelorin::Tone3000::BrowserSource::recent; }));
    ASSERT_TRUE (waitUntilSettled());
    rig.toneBrowser->browseTab.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.toneBrowser->getState().source == Karvo::Pelorin::Tone3000::BrowserSource::browse; }));
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (rig.toneBrowser->loginCardButton.getButtonText(), "Retry");
    EXPECT_EQ (rig.toneBrowser->accountButton.getButtonText(), "Retry");
    bothThemes ("state_sign_in_failed_after_recent");
}

} // namespace
} // namespace uitest
