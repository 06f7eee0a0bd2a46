// The shared buttons: the keyboard rule, the model-size switch's halves, the drawing each
// button picks, the power switches' artwork, tint and hit area; and the look-and-feel's
// numbers (scrollbar, toggle and knob geometry, button skin corners, alert windows).

#include "UiTestFixture.h"

#include "ui/AlertLookAndFeel.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/BrowserAutoLoadToggleButton.h"
#include "ui/BrowserExpansionButton.h"
#include "ui/EqResetOptionButton.h"
#include "ui/EqResetSettingsButton.h"
#include "ui/FavoriteStarButton.h"
#include "ui/KeyboardAuthorizedTextButton.h"
#include "ui/LiteModeButton.h"
#include "ui/LogoButton.h"
#include "ui/PdcOffsetActionButton.h"
#include "ui/PowerSwitchButton.h"
#include "ui/SettingsIconButton.h"
#include "ui/Theme.h"
#include "ui/TunerIconButton.h"

#include <PelorinThemeBinaryData.h>

#include <memory>
#include <vector>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

using ButtonsTest = UiTest;

// Calls through the Component base, where keyPressed is public, so a button class may declare its
// override with narrower access. The virtual call still reaches that override.
bool key (juce::Component& component, const juce::KeyPress& press)
{
    return component.keyPressed (press);
}

// The text buttons of an alert window, in the order they were added.
std::vector<juce::TextButton*> alertButtons (juce::AlertWindow& window)
{
    // The cast passes over children that are not text buttons. The pointers do not own anything
    // and are valid only while the window lives.
    std::vector<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    return buttons;
}

// Draws the component into an image and stops at the first pixel that is not fully transparent.
bool paintsAnything (juce::Component& component)
{
    // A size of 0 is raised to 1, because an empty area would give no image to look at. The final
    // false keeps the image at the area asked for instead of cutting it to the component's bounds.
    const auto image = component.createComponentSnapshot (component.getLocalBounds().withSize (juce::jmax (component.getWidth(), 1),
                                                                                              juce::jmax (component.getHeight(), 1)),
                                                          false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}


// Puts the different button classes through the same steps, so that one whose key handling departs
// from the shared rule shows up by its name in the trace.
TEST_F (ButtonsTest, returnClicksOnlyDuringKeyboardNavigationAndOnlyWhenEnabled)
{
    std::vector<std::unique_ptr<juce::Button>> buttons;
    buttons.push_back (std::make_unique<LogoButton>());
    buttons.push_back (std::make_unique<SettingsIconButton>());
    buttons.push_back (std::make_unique<TunerIconButton>());
    buttons.push_back (std::make_unique<BrowserAutoLoadToggleButton>());
    buttons.push_back (std::make_unique<LiteModeButton>());
    buttons.push_back (std::make_unique<BrowserExpansionButton>());
    buttons.push_back (std::make_unique<KeyboardAuthorizedTextButton> ("Audio Setup"));
    buttons.push_back (std::make_unique<PowerSwitchButton> (PowerSwitchButton::Style::switchImage));
    buttons.push_back (std::make_unique<PowerSwitchButton> (PowerSwitchButton::Style::moduleIcon));
    buttons.push_back (std::make_unique<PdcOffsetActionButton> ("Reset PDC offset"));
    buttons.push_back (std::make_unique<EqResetSettingsButton>());
    buttons.push_back (std::make_unique<EqResetOptionButton> ("Don't reset"));
    buttons.push_back (std::make_unique<FavoriteStarButton>());

    for (auto& button : buttons)
    {
        SCOPED_TRACE (button->getName().toStdString());
        int clicks = 0;
        // The handler refers to this round's counter. The queue is drained before the round ends,
        // so no posted click can arrive after the counter is gone.
        button->onClick = [&] { ++clicks; };
        const juce::KeyPress enter (juce::KeyPress::returnKey), space (juce::KeyPress::spaceKey);

        // Outside keyboard navigation even Return is left unused. The flag is shared by the whole
        // test, so each round has to set it back first.
        keyboardNavigationActive = false;
        EXPECT_FALSE (key (*button, enter));
        keyboardNavigationActive = true;
        EXPECT_FALSE (key (*button, space));
        EXPECT_FALSE (key (*button, juce::KeyPress ('a')));
        // A click comes through the message queue, so a count of 0 proves nothing until the queue
        // has been emptied.
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
        EXPECT_EQ (clicks, 0);

        EXPECT_TRUE (key (*button, enter));
        // Checked before any message is delivered: the handler must not run inside keyPressed.
        EXPECT_EQ (clicks, 0) << "the click is posted";
        EXPECT_TRUE (pumpUntil ([&] { return clicks == 1; }));

        button->setEnabled (false);
        // A disabled button still uses up the key. Whether it may click is decided when the
        // message arrives, so the queue is drained again before the count is compared with the 1
        // from above.
        EXPECT_TRUE (key (*button, enter));
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered()); // the posted click came
        EXPECT_EQ (clicks, 1) << "a disabled button skips the posted click";
    }
}

// The button is 64 px wide, so the halves meet at x 32: left is Lite (toggle off), right is Full
// (toggle on).
TEST_F (ButtonsTest, theModelSizeSwitchSelectsTheHalfOfTheReleaseAndReturnFlipsIt)
{
    LiteModeButton button;
    TestWindow window (button, 200, 60);
    button.setBounds (0, 0, 64, 20);
    // Lets the new window settle before mouse events are sent to it.
    pumpFor (20);
    int reports = 0;
    button.onClick = [&] { ++reports; };
    // Sends a whole gesture through the host window: move in, press, move with the button held,
    // release. The queue is then emptied so that the state can be checked at once. A failed
    // ASSERT_TRUE in here leaves only the lambda, not the test.
    auto click = [&] (float x, float releaseX)
    {
        sendMouse (window.host, { x, 10.0f });
        sendMouse (window.host, { x, 10.0f }, juce::ModifierKeys::leftButtonModifier);
        sendMouse (window.host, { releaseX, 10.0f }, juce::ModifierKeys::leftButtonModifier);
        sendMouse (window.host, { releaseX, 10.0f });
        ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    };

    click (50.0f, 50.0f);
    EXPECT_TRUE (button.getToggleState()) << "the right half is Full";
    // x 40 is also in the right half. A plain toggle would switch back to Lite here.
    click (40.0f, 40.0f);
    EXPECT_TRUE (button.getToggleState()) << "the selected half again changes nothing";
    click (10.0f, 10.0f);
    EXPECT_FALSE (button.getToggleState());
    // Three clicks give three reports, including the one that left the state unchanged. A handler
    // therefore cannot take a call as proof of a change.
    EXPECT_EQ (reports, 3);

    // x 150 is inside the 200 px window but beyond the button's 64 px.
    click (50.0f, 150.0f);
    EXPECT_FALSE (button.getToggleState()) << "released outside: no click, no change";
    EXPECT_EQ (reports, 3);

    // Pressed in Lite and released over Full: the release's half counts. (A drag cannot be
    // sent through this display, so the button is put in its pressed state directly.)
    button.mouseDown (mouseEvent (button, { 10.0f, 10.0f }));
    // The button acts on a release only if it is in the pressed state, and calling mouseDown
    // directly is not relied on for that.
    button.setState (juce::Button::buttonDown);
    // Pressed at x 10 and released at x 50. Taking the half from the press position would leave
    // Lite selected.
    button.mouseUp (mouseEvent (button, { 50.0f, 10.0f }, {}, juce::Point<float> (10.0f, 10.0f)));
    EXPECT_TRUE (button.getToggleState());
    button.mouseDown (mouseEvent (button, { 50.0f, 10.0f }));
    button.setState (juce::Button::buttonDown);
    button.mouseUp (mouseEvent (button, { 20.0f, 10.0f }, {}, juce::Point<float> (50.0f, 10.0f)));
    EXPECT_FALSE (button.getToggleState());
    // The two direct releases are not counted here, so the count is set to a known base for the
    // waits below.
    reports = 3;

    keyboardNavigationActive = true;
    // A key has no position to choose a half by, so the state is flipped instead. The click is
    // posted, which is why each step waits for the next report before it looks at the state.
    ASSERT_TRUE (key (button, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return reports == 4; }));
    EXPECT_TRUE (button.getToggleState()) << "Return flips Lite to Full";
    ASSERT_TRUE (key (button, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return reports == 5; }));
    EXPECT_FALSE (button.getToggleState());
}

// Covers a width of 1 and a height of 1 separately, since either alone has to stop the drawing.
TEST_F (ButtonsTest, aModelSizeSwitchOfOnePixelDrawsNothing)
{
    LiteModeButton button;
    keyboardNavigationActive = true;
    button.setSize (1, 20);
    EXPECT_FALSE (paintsAnything (button));
    button.setSize (40, 1);
    EXPECT_FALSE (paintsAnything (button));
    // The counter-check: at a normal size something is painted, so the two results above are not
    // just a snapshot that is empty whatever the size.
    button.setSize (40, 20);
    EXPECT_TRUE (paintsAnything (button));
}

TEST_F (ButtonsTest, theLogoFallsBackThroughItsDrawings)
{
    LogoButton logo;
    EXPECT_EQ (logo.getName(), "Pelorin");
    // The artwork is the reverse of the theme: the dark appearance uses the bright drawings and
    // the bright one uses the dark drawings. The two arguments are highlighted and down.
    darkAppearanceActive = true;
    EXPECT_EQ (logo.chooseDrawable (false, true), logo.brightClick.get());
    EXPECT_EQ (logo.chooseDrawable (true, false), logo.brightOver.get());
    darkAppearanceActive = false;
    EXPECT_EQ (logo.chooseDrawable (false, false), logo.darkNormal.get());
    EXPECT_EQ (logo.chooseDrawable (true, true), logo.darkClick.get()) << "down before highlighted";

    // Only the bright set: the bright theme uses it for every state.
    logo.darkNormal.reset();
    // All three dark drawings have to go, so that the bright appearance has none of its own left.
    logo.darkOver.reset();
    logo.darkClick.reset();
    // The fallback keeps the states apart: hover and press still get their own bright drawing and
    // not just the normal one.
    EXPECT_EQ (logo.chooseDrawable (false, false), logo.brightNormal.get());
    EXPECT_EQ (logo.chooseDrawable (true, false), logo.brightOver.get());
    EXPECT_EQ (logo.chooseDrawable (false, true), logo.brightClick.get());

    // No drawing at all: the product name in text.
    logo.brightNormal.reset();
    logo.brightOver.reset();
    logo.brightClick.reset();
    // A null result is a valid answer that the painting code has to handle, as the snapshot below
    // checks.
    EXPECT_EQ (logo.chooseDrawable (true, true), nullptr);
    logo.setSize (120, 40);
    // Shows only that some pixel is painted, not which text it belongs to.
    EXPECT_TRUE (paintsAnything (logo));
}

TEST_F (ButtonsTest, iconButtonsPickTheirDrawingsByState)
{
    SettingsIconButton gear;
    // Taking images away one at a time walks down the fallback: click, then over if the mouse is
    // on the button, then normal.
    gear.click.reset();
    EXPECT_EQ (gear.chooseDrawable (true, true), gear.over.get()) << "pressed without its image: the hover rule";
    EXPECT_EQ (gear.chooseDrawable (false, true), gear.normal.get());
    gear.over.reset();
    // Without the hover image a highlighted button looks like an idle one.
    EXPECT_EQ (gear.chooseDrawable (true, false), gear.normal.get());

    TunerIconButton fork;
    // Clicking does not change the state by itself; the owner sets it. While it is on, the pressed
    // drawing is shown even with no mouse on the button.
    EXPECT_FALSE (fork.getClickingTogglesState());
    EXPECT_EQ (fork.chooseDrawable (false, false), fork.normal.get());
    EXPECT_EQ (fork.chooseDrawable (true, false), fork.over.get());
    fork.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (fork.chooseDrawable (false, false), fork.click.get());

    BrowserAutoLoadToggleButton autoLoad;
    // A property that was never set reads as an empty var, which converts to false, so this fails
    // if the name changes on the button's side.
    EXPECT_TRUE (static_cast<bool> (autoLoad.getProperties()["toggleLabelLeftAligned"]));
    EXPECT_EQ (autoLoad.getButtonText(), "Auto Load");

    BrowserExpansionButton expansion;
    // The button starts expanded, so an owner that starts collapsed has to say so.
    EXPECT_TRUE (expansion.isExpanded());
    expansion.setExpanded (false);
    EXPECT_FALSE (expansion.isExpanded());
}

// The toggle state means bypassed: on selects the "off" artwork, as the expected images here show.
TEST_F (ButtonsTest, powerSwitchesShowTheBypassArtworkOfTheirTheme)
{
    namespace Data = PelorinThemeBinaryData;
    PowerSwitchButton power (PowerSwitchButton::Style::switchImage);
    EXPECT_EQ (power.getName(), "Power");
    EXPECT_TRUE (power.getClickingTogglesState());
    power.setToggleState (true, juce::dontSendNotification);

    darkAppearanceActive = true;
    // The image cache hands out the same pixel data for the same embedded file, so comparing the
    // pixel data pointers tells which picture was chosen. This works because the button's images
    // come from that cache too.
    const auto darkOffClick = juce::ImageCache::getFromMemory (Data::power_switch_dark_off_click_png, Data::power_switch_dark_off_click_pngSize);
    EXPECT_EQ (power.chooseImage (true, true).getPixelData(), darkOffClick.getPixelData());
    darkAppearanceActive = false;
    const auto brightOffClick = juce::ImageCache::getFromMemory (Data::power_switch_bright_off_click_png, Data::power_switch_bright_off_click_pngSize);
    // Pressed without hover picks the click picture just as pressed with hover does, so the press
    // alone decides.
    EXPECT_EQ (power.chooseImage (false, true).getPixelData(), brightOffClick.getPixelData());
    const auto brightOffNormal = juce::ImageCache::getFromMemory (Data::power_switch_bright_off_normal_png, Data::power_switch_bright_off_normal_pngSize);
    EXPECT_EQ (power.chooseImage (false, false).getPixelData(), brightOffNormal.getPixelData());

    power.setSize (40, 50);
    // The whole rectangle takes the mouse, down to its corner pixels. For 40 by 50 the last inside
    // are x 39 and y 49; 40 and 50 are the first outside.
    EXPECT_TRUE (power.hitTest (0, 0));
    EXPECT_TRUE (power.hitTest (39, 49));
    EXPECT_FALSE (power.hitTest (40, 10));
    EXPECT_FALSE (power.hitTest (10, 50));
}

TEST_F (ButtonsTest, aDisabledPowerSwitchIsDrawnFainter)
{
    // The most opaque pixel of a switch drawn enabled and disabled.
    auto strongestAlpha = [] (PowerSwitchButton& power, bool enabled)
    {
        power.setEnabled (enabled);
        // Painted without a parent, so the alpha values come from the switch alone.
        const auto image = power.createComponentSnapshot (power.getLocalBounds(), false);
        int strongest = 0;
        // The artwork has fully opaque pixels, so the highest alpha is the overall opacity times
        // 255. Soft edges stay below it and do not disturb the result.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    };
    struct Case
    {
        PowerSwitchButton::Style style;
        bool bypassed;
        // The opacity expected when disabled, as a fraction of 255.
        float factor;
    };
    // The peaks come to 255 * 0.45 = 114.75 for the switch, 255 * 0.42 = 107.1 for the icon and
    // 255 * 0.21 = 53.55 for the bypassed icon. The last one shows that the dimming for disabled
    // and for bypassed is multiplied.
    for (const auto& c : { Case { PowerSwitchButton::Style::switchImage, false, 0.45f }, Case { PowerSwitchButton::Style::moduleIcon, false, 0.42f },
                           Case { PowerSwitchButton::Style::moduleIcon, true, 0.42f * 0.5f } })
    {
        PowerSwitchButton power (c.style);
        power.setSize (c.style == PowerSwitchButton::Style::switchImage ? 64 : 28, c.style == PowerSwitchButton::Style::switchImage ? 75 : 28);
        power.setToggleState (c.bypassed, juce::dontSendNotification);
        const auto disabled = strongestAlpha (power, false);
        // The tolerance of 4 takes up rounding in the opacity and in the blending.
        EXPECT_NEAR (disabled, 255.0f * c.factor, 4.0f) << (int) c.style << " " << c.bypassed;
        // Uses the same button again, so it also shows that enabling brings the full strength
        // back: 255, or half of it when bypassed.
        EXPECT_NEAR (strongestAlpha (power, true), c.bypassed ? 127.5f : 255.0f, 1.0f);
    }
}

TEST_F (ButtonsTest, aModuleIconIsTintedOnceUntilTheThemeOrColourChanges)
{
    PowerSwitchButton module (PowerSwitchButton::Style::moduleIcon);
    EXPECT_TRUE (module.isAlwaysOnTop());
    EXPECT_EQ (module.getAccentColour(), juce::Colour (0xFFFFA500));

    darkAppearanceActive = true;
    // The pointer serves as the identity of the tinted copy: getting the same one again means that
    // nothing was rebuilt.
    const auto* active = module.chooseDrawable (false, false);
    ASSERT_NE (active, nullptr);
    EXPECT_EQ (module.chooseDrawable (true, true), active) << "an active icon looks the same whatever the mouse does";
    EXPECT_EQ (module.getIconOpacity (true, true), 1.0f);

    // Sets the colour it already has, which must not throw the copy away.
    module.setAccentColour (juce::Colour (0xFFFFA500));
    EXPECT_EQ (module.getTintedIcon(), active) << "the same colour keeps the tinted copy";

    darkAppearanceActive = false;
    // The switch does not have to be told of the theme change. The next call to chooseDrawable
    // notices it and builds a new copy.
    const auto* bright = module.chooseDrawable (false, false);
    EXPECT_NE (bright, nullptr);
    EXPECT_NE (bright, active) << "another theme rebuilds it";

    module.setAccentColour (juce::Colour (0xFF7F4FC6));
    // The old copy goes at once, but a new one is built only when a drawing is next asked for, so
    // getTintedIcon can return null in between.
    EXPECT_EQ (module.getTintedIcon(), nullptr) << "a new colour drops it";
    EXPECT_NE (module.chooseDrawable (false, false), nullptr);

    module.setToggleState (true, juce::dontSendNotification);
    // Bypassed icons are drawn at half strength and rise to 0.72 when either hovered or pressed.
    // An active icon stays at 1 in both cases.
    EXPECT_EQ (module.getIconOpacity (false, false), 0.5f);
    EXPECT_EQ (module.getIconOpacity (true, false), 0.72f);
    EXPECT_EQ (module.getIconOpacity (false, true), 0.72f);
    EXPECT_NE (module.chooseDrawable (false, false), module.getTintedIcon()) << "bypassed shows the off drawing";
}

TEST_F (ButtonsTest, aFocusedControlDrawsItsFocusRingOnlyDuringKeyboardNavigation)
{
    PdcOffsetActionButton button ("Reset PDC offset");
    button.setButtonText ("Reset");
    TestWindow window (button, 120, 60);
    button.setBounds (10, 10, 80, 24);
    // Lets the window appear first, since focus can only be given to a component that is showing.
    pumpFor (20);
    window.host.toFront (true);
    button.grabKeyboardFocus();
    // Whether a window gets the focus is up to the window system, so after two seconds without it
    // the test is skipped and does not fail.
    if (! pumpUntil ([&] { return button.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no keyboard focus";

    // Both snapshots are taken from the same focused button. Only the navigation flag changes
    // between them, so a difference in the pixels comes from that flag.
    auto snapshot = [&] { return button.createComponentSnapshot (button.getLocalBounds()); };
    const auto withoutNavigation = snapshot();
    keyboardNavigationActive = true;
    const auto withNavigation = snapshot();
    // The ring's outer line lies 1.55 px inside the button's frame.
    EXPECT_NE (withNavigation.getPixelAt (40, 2), withoutNavigation.getPixelAt (40, 2));
    // (40, 12) is the centre of the 80 by 24 button. A ring that also filled the inside would
    // change this pixel.
    EXPECT_EQ (withNavigation.getPixelAt (40, 12), withoutNavigation.getPixelAt (40, 12)) << "the middle is the same";
}

//==============================================================================
// The look-and-feel

using LookAndFeelTest = UiTest;

TEST_F (LookAndFeelTest, togglesAndKnobsFollowTheirGeometry)
{
    EXPECT_EQ (getSharedAmpLookAndFeel().getDefaultScrollbarWidth(), 10);

    // Without a label the 58 by 22 switch sits in the middle of the 100 by 40 area.
    const auto bare = AmpLookAndFeel::getToggleLayout (100.0f, 40.0f, false);
    EXPECT_EQ (bare.switchBounds.getWidth(), 58.0f);
    EXPECT_EQ (bare.switchBounds.getHeight(), 22.0f);
    EXPECT_EQ (bare.switchBounds.getCentre(), juce::Point<float> (50.0f, 20.0f));

    // With a label the switch is smaller, 38 by 18, and stands in a 44 px strip at the right end,
    // which starts at 200 - 44 = 156.
    const auto labelled = AmpLookAndFeel::getToggleLayout (200.0f, 30.0f, true);
    EXPECT_EQ (labelled.switchBounds.getWidth(), 38.0f);
    EXPECT_EQ (labelled.switchBounds.getHeight(), 18.0f);
    EXPECT_EQ (labelled.switchArea.getX(), 200.0f - 44.0f);

    // The 44 px strip would not fit into a width of 40, so it shrinks to 26. Of the remaining 14
    // px the label gets 6 at most.
    const auto narrow = AmpLookAndFeel::getToggleLayout (40.0f, 20.0f, true);
    EXPECT_FLOAT_EQ (narrow.switchArea.getWidth(), 26.0f);
    EXPECT_LE (narrow.labelArea.getWidth(), 6.0f);

    darkAppearanceActive = true;
    // The knob goes by the shorter side: a 20 px square centred in the height of 60 has its middle
    // at y 30, and the knob sits one pixel higher at 29. In the dark theme it is 14 px wide, so
    // its top is 29 - 7 = 22.
    const auto dark = AmpLookAndFeel::getKnobGeometry (0, 0, 20, 60);
    EXPECT_EQ (dark.size, 14.0f);
    EXPECT_EQ (dark.y + dark.size / 2.0f, 29.0f) << "one pixel above the square's centre";
    darkAppearanceActive = false;
    // The bright knob is one pixel larger but keeps the same centre, so its top moves up to 29 -
    // 7.5 = 21.5.
    const auto bright = AmpLookAndFeel::getKnobGeometry (0, 0, 20, 60);
    EXPECT_EQ (bright.size, 15.0f);
    EXPECT_EQ (bright.y + bright.size / 2.0f, 29.0f);
}

TEST_F (LookAndFeelTest, buttonSkinsUseNineSliceCornersOfAtMost18)
{
    EXPECT_EQ (AmpLookAndFeel::getButtonSkinCorner (200.0f), 18);
    // Two corners must fit into the side: 2 * 13 = 26 leaves 4 px of middle at 30, and 2 * 1 = 2
    // just fills a side of 2.
    EXPECT_EQ (AmpLookAndFeel::getButtonSkinCorner (30.0f), 13);
    EXPECT_EQ (AmpLookAndFeel::getButtonSkinCorner (2.0f), 1);

    // A tiny button still paints, in both styles.
    KeyboardAuthorizedTextButton button ("x");
    button.setLookAndFeel (&getSharedAmpLookAndFeel());
    // At these sizes the nine-slice areas shrink to almost nothing. The results are not compared;
    // the point is that painting gets through.
    for (auto size : { 1, 2, 3 })
    {
        button.setSize (size, size);
        paintsAnything (button);
        // This property selects the second style. It is removed after use so that the next size
        // starts with the normal one again.
        button.getProperties().set ("browserMutedButton", true);
        paintsAnything (button);
        button.getProperties().remove ("browserMutedButton");
    }
    // The look-and-feel is shared and does not belong to the button, so it is taken off before the
    // button is destroyed.
    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, scrollbarThumbsUseTheAccentUnlessTheBarHasItsOwn)
{
    // Draws straight into a clear 10 by 100 image. The thumb starts at 20 and is 40 long, so the
    // pixel at (5, 40) is in its middle.
    auto thumbAt = [] (juce::ScrollBar& bar, bool over, bool down)
    {
        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        getSharedAmpLookAndFeel().drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 40, over, down);
        return image.getPixelAt (5, 40);
    };
    // The thumb (alpha E0) lies over the track (alpha 59).
    juce::ScrollBar bar (true);
    const auto idle = thumbAt (bar, false, false);
    // E0 over 59 is 224 + 89 * (255 - 224) / 255, about 234.8, which rounds to 235 or EB.
    EXPECT_EQ (idle.getAlpha(), 0xEB);
    // Much red and little blue is enough to recognise the accent without fixing its exact value.
    EXPECT_GT (idle.getRed(), 0xE8);
    EXPECT_LT (idle.getBlue(), 0x40);
    const auto hovered = thumbAt (bar, true, false), pressed = thumbAt (bar, true, true);
    // Green is the channel with room to rise, so it shows the thumb getting brighter from idle to
    // hovered to pressed.
    EXPECT_GT (pressed.getGreen(), hovered.getGreen());
    EXPECT_GT (hovered.getGreen(), idle.getGreen());

    // Pure green has no red, so a low red value proves that the bar's own colour has replaced the
    // accent.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF00FF00));
    EXPECT_LT (thumbAt (bar, false, false).getRed(), 0x20);
}

TEST_F (LookAndFeelTest, alertWindowsGetTheirButtonsKeysAndPlace)
{
    auto& themed = getThemedAlertLookAndFeel();
    EXPECT_EQ (themed.getAlertBoxWindowFlags(), 256);
    EXPECT_EQ (themed.getAlertWindowButtonHeight(), 31);
    EXPECT_EQ (getAlertButtonTop (150), 102) << "101.5 rounds to the even neighbour";
    EXPECT_EQ (getAlertButtonTop (60), 26);

    struct Case
    {
        const char* buttons[3];
        // Passed separately from the texts, so a count can disagree with the number of texts
        // given.
        int count;
        std::vector<int> results;
    };
    // With two or three buttons the last one returns 0 and those before it count up from 1; a
    // single button returns 0 as well. Counts outside 1 to 3 give a window without buttons, even
    // though a text is there.
    const Case cases[] = {
        { { "OK", "", "" }, 1, { 0 } },
        { { "OK", "Cancel", "" }, 2, { 1, 0 } },
        { { "Replace", "Keep", "Cancel" }, 3, { 1, 2, 0 } },
        { { "OK", "", "" }, 0, {} },
        { { "OK", "", "" }, 4, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        // The caller owns the returned window, so it is held in a unique_ptr.
        std::unique_ptr<juce::AlertWindow> window (getSharedAmpLookAndFeel().createAlertWindow (
            "Title", "Message", c.buttons[0], c.buttons[1], c.buttons[2], juce::MessageBoxIconType::WarningIcon, c.count, nullptr));
        ASSERT_NE (window, nullptr);
        // Stops the test on a wrong count, so that the loop below cannot read past the end of the
        // expected results.
        ASSERT_EQ (window->getNumButtons(), (int) c.results.size());
        const auto buttons = alertButtons (*window);
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (buttons[i]->getCommandID(), c.results[i]) << "the button's result";
        // The window is created through the shared look-and-feel but has to be drawn by the alert
        // one, so the identity is compared.
        EXPECT_EQ (&window->getLookAndFeel(), &themed);
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                // Ties the layout to getAlertButtonTop: the buttons' place must be worked out from
                // the window's final height.
                EXPECT_EQ (button->getY(), getAlertButtonTop (window->getHeight()));
                EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), Theme::accent.get());
            }
    }

    // Keys: Escape and Return on the single button; first letters for two; a second
    // letter equal to the first (in any case) is dropped.
    std::unique_ptr<juce::AlertWindow> one (getSharedAmpLookAndFeel().createAlertWindow ("T", "M", "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    // A lone button takes both keys, so closing and confirming give the same result.
    EXPECT_TRUE (alertButtons (*one)[0]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (alertButtons (*one)[0]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));

    std::unique_ptr<juce::AlertWindow> two (getSharedAmpLookAndFeel().createAlertWindow ("T", "M", "OK", "Cancel", {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
    // The letter is registered in lower case although the text begins with a capital.
    EXPECT_TRUE (alertButtons (*two)[0]->isRegisteredForShortcut (juce::KeyPress ('o')));
    EXPECT_TRUE (alertButtons (*two)[0]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (alertButtons (*two)[1]->isRegisteredForShortcut (juce::KeyPress ('c')));
    // With two buttons the keys are divided: Return belongs to the first and Escape to the second,
    // whose result is 0.
    EXPECT_TRUE (alertButtons (*two)[1]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

    std::unique_ptr<juce::AlertWindow> same (getSharedAmpLookAndFeel().createAlertWindow ("T", "M", "Keep", "keep both", {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
    EXPECT_TRUE (alertButtons (*same)[0]->isRegisteredForShortcut (juce::KeyPress ('k')));
    // Both texts begin with k. If both buttons kept the letter, one key press would answer with
    // two different results, so the first button has it and the second can still be reached with
    // Escape.
    EXPECT_FALSE (alertButtons (*same)[1]->isRegisteredForShortcut (juce::KeyPress ('k')));
    EXPECT_TRUE (alertButtons (*same)[1]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
}

} // namespace
} // namespace uitest
