// Renders every shared control and popover, and the tuner panel, in the dark and the
// bright theme, and writes each as a PNG under the build folder (snapshots/) for a person
// to look at, with one sheet per theme holding them all. The PNGs are not compared byte
// for byte; the test checks the colours and sizes that the painters fix.

#include "UiTestFixture.h"

#include "tuner/UI.h"
#include "ui/AlertLookAndFeel.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/AppearanceSwitchComponent.h"
#include "ui/BrowserAutoLoadToggleButton.h"
#include "ui/BrowserExpansionButton.h"
#include "ui/EqResetBehaviorPopover.h"
#include "ui/EqResetSettingsButton.h"
#include "ui/FavoriteStarButton.h"
#include "ui/FrameSpinnerComponent.h"
#include "ui/KeyboardAuthorizedTextButton.h"
#include "ui/KeyboardKnobSlider.h"
#include "ui/KnobReadoutLabel.h"
#include "ui/LevelMeterComponent.h"
#include "ui/LiteModeButton.h"
#include "ui/LogoButton.h"
#include "ui/PdcOffsetPopover.h"
#include "ui/PhoneNavigationBar.h"
#include "ui/PowerSwitchButton.h"
#include "ui/SettingsIconButton.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"
#include "ui/TunerIconButton.h"
#include "ui/ZoomValueLabel.h"

#include "hosting/ParameterHost.h"

#include "tests/tuner/ResultPolling.h"
#include "tests/tuner/ToneSignals.h"

#include <PelorinThemeBinaryData.h>

#include <functional>
#include <memory>
#include <vector>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

// The path comes from the build as a macro. It is decoded as UTF-8 so that a build folder with
// other than ASCII characters is found.
const juce::File snapshotFolder (juce::String::fromUTF8 (PELORIN_SNAPSHOT_DIR));



// One control on the editor's background, with a margin around it.
class Tile : public juce::Component
{
public:
    // Width and height are those of the control alone; the tile grows by the margin on each side,
    // so a control of 36 by 36 gives a picture of 60 by 60. The look-and-feel is set on the tile
    // and inherited by the control, which is how plain JUCE components get the program's style
    // here. There is no resized(), so the layout is done once, in this constructor.
    Tile (juce::String tileName, std::unique_ptr<juce::Component> control, int width, int height)
        : name (std::move (tileName)), content (std::move (control))
    {
        setLookAndFeel (&getSharedAmpLookAndFeel());
        addAndMakeVisible (*content);
        setSize (width + 2 * margin, height + 2 * margin);
        content->setBounds (margin, margin, width, height);
    }

    // Detached before the component goes, as JUCE expects of a component that was given a
    // look-and-feel it does not own.
    ~Tile() override { setLookAndFeel (nullptr); }

    // The background lies under the whole tile, so translucent parts of a control blend with the
    // colours they meet in the editor.
    void paint (juce::Graphics& g) override { Theme::paintGradientBackground (g, getWidth(), getHeight()); }

    // Also the offset between a control's own coordinates and those of its picture, which the
    // pixel checks at the end add to every position.
    static constexpr int margin = 12;
    juce::String name;
    std::unique_ptr<juce::Component> content;
};

// juce::Image shares its pixels between copies, so keeping one here beside the written PNG costs
// no second picture.
struct RenderedTile
{
    juce::String name;
    juce::Image image;
};

// The scale of 1 gives one image pixel per component unit whatever the display, so the pixel
// checks can use layout coordinates.
juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

void writePng (const juce::Image& image, const juce::String& fileName)
{
    snapshotFolder.createDirectory();
    auto file = snapshotFolder.getChildFile (fileName);
    // A juce::FileOutputStream opens an existing file at its end, so a picture left from an
    // earlier run would otherwise be kept and the new one appended to it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // The assertion returns from this function only, which is also why it has to return void; the
    // remaining pictures are still written.
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// All tiles of one theme on a sheet, each under its name, placed left to right in rows.
juce::Image makeSheet (const std::vector<RenderedTile>& tiles)
{
    // Works in two passes: the first assigns a cell to each tile, and the second draws. The
    // sheet's height is known only once the last row is complete, so the image cannot be created
    // earlier.
    const int sheetWidth = 1400, captionHeight = 16, gap = 8;
    std::vector<juce::Rectangle<int>> cells;
    int x = 0, y = 0, rowHeight = 0;
    for (const auto& tile : tiles)
    {
        // Cells are at least 150 wide to leave room for the caption. A tile of 60 by 60 takes 158
        // by 84: the width raised to 150 plus the gap, and 60 + 16 + 8 in height.
        const int w = juce::jmax (tile.image.getWidth(), 150) + gap, h = tile.image.getHeight() + captionHeight + gap;
        // Cells of 158 fit eight to a row, ending at 1264; a ninth would end at 1422 and so moves
        // down. The test for x > 0 lets a tile wider than the sheet stay at the start of its row
        // instead of leaving an empty row above it.
        if (x > 0 && x + w > sheetWidth)
        {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        cells.push_back ({ x, y, w, h });
        x += w;
        // A row is as high as its tallest cell, so the next row cannot overlap it.
        rowHeight = juce::jmax (rowHeight, h);
    }

    // The loop adds a row's height to y only when the next row begins, so the last row is added
    // here.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, y + rowHeight, true);
    juce::Graphics g (sheet);
    // A middle grey sets off the edges of both the dark and the bright tiles.
    g.fillAll (juce::Colour (0xFF808080));
    g.setFont (12.0f);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        g.setColour (juce::Colours::black);
        g.drawText (tiles[i].name, cells[i].getX() + 2, cells[i].getY(), cells[i].getWidth() - 4, captionHeight, juce::Justification::centredLeft);
        g.drawImageAt (tiles[i].image, cells[i].getX() + 2, cells[i].getY() + captionHeight);
    }
    return sheet;
}

// Makes a new drawable at each call, because each appearance switch takes over the pointers it is
// given.
std::unique_ptr<juce::Drawable> sunIcon()
{
    return makeThemeDrawable (PelorinThemeBinaryData::sun_svg, PelorinThemeBinaryData::sun_svgSize);
}

std::unique_ptr<juce::Drawable> moonIcon()
{
    return makeThemeDrawable (PelorinThemeBinaryData::moon_svg, PelorinThemeBinaryData::moon_svgSize);
}

// Paints the theme's shared painters: panel, divider, focus ring and alert icons.
class PainterSample : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        Theme::paintEditorPanel (g, { 24.0f, 24.0f, 150.0f, 90.0f }, 12.0f);
        Theme::paintSectionDivider (g, 200.0f, 20.0f, 120.0f);
        // The flag is shared with the rest of the interface. It is raised only around the focus
        // outline and lowered again at once, or the controls painted after this one could be drawn
        // as if the keyboard were in use.
        keyboardNavigationActive = true;
        Theme::paintFocusOutline (g, { 220.0f, 30.0f, 80.0f, 28.0f }, 6.0f, true);
        keyboardNavigationActive = false;
        drawAlertIcon (g, juce::MessageBoxIconType::WarningIcon, { 220.0f, 70.0f, 30.0f, 30.0f });
        drawAlertIcon (g, juce::MessageBoxIconType::InfoIcon, { 258.0f, 70.0f, 30.0f, 30.0f });
        drawAlertIcon (g, juce::MessageBoxIconType::QuestionIcon, { 296.0f, 70.0f, 30.0f, 30.0f });
    }
};

// Gives the tiles live data to show: a pitch detector that has already settled on a tone, and a
// parameter host for the popovers. The test body builds the tiles as local objects, so they are
// gone before TearDown stops the detector and before the members here are destroyed.
class SnapshotTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The detector is prepared for its sample rate and block size before it is switched on and
        // given audio.
        detector.prepare (48000.0, 512);
        detector.setActive (true);
        // A4 three cents sharp, long enough for a stable reading.
        tunertest::ToneGenerator tone (48000.0, tunertest::frequencyOf (69, 3.0), tunertest::Waveform::sine);
        // Feeds the detector while waiting: each call pushes another 1024 samples, about 21 ms of
        // sound at 48 kHz, and then judges the result it was handed. If no stable pitch comes in
        // time, the assertion ends SetUp and the snapshots are not attempted.
        ASSERT_TRUE (tunertest::waitForResult (detector, [&] (const Karvo::Tuner::Processor::Result& r)
                                                {
                                                    const auto block = tone.block (1024);
                                                    detector.pushInput (block.data(), (int) block.size());
                                                    return r.hasPitch && r.stable;
                                                }).has_value());
    }

    void TearDown() override
    {
        // The detector is switched off and stopped before the base fixture is taken down, in the
        // reverse order of SetUp.
        detector.setActive (false);
        detector.stop();
        UiTest::TearDown();
    }

    // Builds every tile for the theme now active.
    std::vector<std::unique_ptr<Tile>> buildTiles()
    {
        std::vector<std::unique_ptr<Tile>> tiles;
        // Takes the control over, so everything a control needs must be set before this call; the
        // caller's pointer is empty afterwards. The size is that of the control without the
        // margin.
        auto add = [&] (const juce::String& name, std::unique_ptr<juce::Component> control, int w, int h)
        { tiles.push_back (std::make_unique<Tile> (name, std::move (control), w, h)); };

        for (auto preference : { AppearancePreference::automatic, AppearancePreference::dark })
        {
            auto appearanceSwitch = std::make_unique<AppearanceSwitchComponent> (sunIcon(), moonIcon());
            // Preference and hover are set directly, so the switch can be shown in states that
            // otherwise need a user's hand or mouse.
            appearanceSwitch->preference = preference;
            appearanceSwitch->hoveredSegment = 1;
            add (preference == AppearancePreference::automatic ? "appearance_switch_auto" : "appearance_switch_dark",
                 std::move (appearanceSwitch), 120, 30);
        }

        add ("logo", std::make_unique<LogoButton>(), 180, 50);
        add ("settings_gear", std::make_unique<SettingsIconButton>(), 36, 36);
        auto fork = std::make_unique<TunerIconButton>();
        fork->setToggleState (true, juce::dontSendNotification);
        add ("tuner_fork_open", std::move (fork), 36, 36);
        add ("tuner_fork", std::make_unique<TunerIconButton>(), 36, 36);

        // One pass per toggle state gives both pictures of each button, and the names follow the
        // state.
        for (bool on : { false, true })
        {
            auto autoLoad = std::make_unique<BrowserAutoLoadToggleButton>();
            autoLoad->setToggleState (on, juce::dontSendNotification);
            add (on ? "auto_load_on" : "auto_load_off", std::move (autoLoad), 110, 26);
            auto lite = std::make_unique<LiteModeButton>();
            lite->setToggleState (on, juce::dontSendNotification);
            // The toggle reads the other way round from the class name: on means the full model
            // size, off means the lite one.
            add (on ? "model_size_full" : "model_size_lite", std::move (lite), 64, 20);
            auto expansion = std::make_unique<BrowserExpansionButton>();
            expansion->setExpanded (on);
            add (on ? "browser_expanded" : "browser_collapsed", std::move (expansion), 120, 34);
        }

        // A plain JUCE toggle without a caption. It has no style of its own, so the picture shows
        // what the inherited look-and-feel draws for it.
        auto bare = std::make_unique<juce::ToggleButton>();
        bare->setToggleState (true, juce::dontSendNotification);
        add ("toggle_without_text", std::move (bare), 70, 26);

        add ("text_button", std::make_unique<KeyboardAuthorizedTextButton> ("Audio Setup"), 120, 30);
        auto selected = std::make_unique<KeyboardAuthorizedTextButton> ("Selected");
        selected->setToggleState (true, juce::dontSendNotification);
        add ("text_button_selected", std::move (selected), 120, 30);
        auto disabled = std::make_unique<KeyboardAuthorizedTextButton> ("Disabled");
        // Disabled rather than toggled, to show the third look beside the normal and the selected
        // button.
        disabled->setEnabled (false);
        add ("text_button_disabled", std::move (disabled), 120, 30);
        auto muted = std::make_unique<KeyboardAuthorizedTextButton> ("Muted style");
        muted->getProperties().set ("browserMutedButton", true);
        // The muted style takes its tint and text from the owner's colours.
        muted->setColour (juce::TextButton::textColourOffId, Theme::text.get());
        muted->setColour (juce::TextButton::buttonOnColourId, Theme::accent.get());
        add ("text_button_muted", std::move (muted), 120, 26);

        // The toggle state here means bypassed, so on gives the picture of a switch that is off.
        // Confusing the two would swap the pictures under their names.
        for (bool bypassed : { false, true })
        {
            auto power = std::make_unique<PowerSwitchButton> (PowerSwitchButton::Style::switchImage);
            power->setToggleState (bypassed, juce::dontSendNotification);
            add (bypassed ? "power_switch_off" : "power_switch_on", std::move (power), 64, 75);
            auto module = std::make_unique<PowerSwitchButton> (PowerSwitchButton::Style::moduleIcon);
            module->setToggleState (bypassed, juce::dontSendNotification);
            module->setAccentColour (Theme::purpleAccent.get());
            add (bypassed ? "module_power_bypassed" : "module_power_active", std::move (module), 28, 28);
        }

        auto zoom = std::make_unique<ZoomValueLabel>();
        zoom->setZoom (1.25);
        add ("zoom_field", std::move (zoom), 70, 24);

        for (bool showValue : { false, true })
        {
            // Puts a slider and its readout together as a pair, since the two refer to each other
            // and the readout's text depends on the slider.
            struct Knob : juce::Component
            {
                Knob()
                {
                    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                    slider.setRange (-20.0, 20.0, 0.1);
                    // A value away from the middle: 6.5 lies 26.5 units into a range of 40, about
                    // two thirds of the way. On a bipolar knob this shows the fill on one side of
                    // zero.
                    slider.setValue (6.5, juce::dontSendNotification);
                    slider.setTextValueSuffix (" dB");
                    slider.getProperties().set ("bipolarKnob", true);
                    slider.readout = &readout;
                    readout.attachToSlider (slider, "Gain");
                    readout.setFont (Theme::makeFont (3, juce::Font::bold));
                    addAndMakeVisible (slider);
                    addAndMakeVisible (readout);
                }
                // Runs when the tile sets the size of 80 by 80. The knob of 60 is centred with 10
                // on either side, and the readout takes the 20 that remain below it.
                void resized() override
                {
                    slider.setBounds (10, 0, 60, 60);
                    readout.setBounds (0, 60, 80, 20);
                }
                KeyboardKnobSlider slider;
                KnobReadoutLabel readout;
            };
            auto knob = std::make_unique<Knob>();
            // The readout starts with the name "Gain"; only the second knob is switched to its
            // value, so both texts are pictured.
            if (showValue)
                knob->readout.showValue();
            add (showValue ? "knob_value" : "knob_name", std::move (knob), 80, 80);
        }
        auto plainKnob = std::make_unique<KeyboardKnobSlider>();
        plainKnob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        plainKnob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        plainKnob->setRange (0.0, 10.0);
        plainKnob->setValue (7.5, juce::dontSendNotification);
        // The colour is widened to 64 bits because juce::var has no constructor for unsigned
        // 32-bit values, and as a signed 32-bit integer the number would be negative.
        plainKnob->getProperties().set ("knobFillColour", (juce::int64) 0xFFB987FF);
        add ("knob_purple", std::move (plainKnob), 60, 60);

        // The side also selects the channel count, so two meters cover both scales as well as mono
        // (left) and stereo (right).
        for (auto side : { LevelMeterComponent::ScaleSide::left, LevelMeterComponent::ScaleSide::right })
        {
            auto meter = std::make_unique<LevelMeterComponent>();
            meter->setScaleSide (side);
            const bool stereo = side == LevelMeterComponent::ScaleSide::right;
            // The first level, 1.2, is above full scale at 1.0 and so brings up the clip mark that
            // the test looks for. The flag is captured by value because the meter calls this after
            // the variable is gone.
            meter->snapshotProvider = [stereo] { return LevelMeterSource::Snapshot { 1.2f, 0.1f, stereo ? 2 : 1 }; };
            // Moves the meter on by one sixtieth of a second by hand, so that it has taken in the
            // levels before it is painted. The provider must be in place by then.
            meter->advance (1.0 / 60.0);
            add (stereo ? "level_meter_stereo_clip" : "level_meter_mono_clip", std::move (meter), 40, 160);
        }

        auto pdc = std::make_unique<PdcOffsetPopover> (parameters, "ampPdcOffset", "Amp & Cab Loader");
        pdc->setAccentColour (Theme::accent.get());
        pdc->setEstimatedOffset (1234);
        pdc->offsetLabel.setOffsetSamples (300);
        add ("pdc_offset_popover", std::move (pdc), 218, 150);
        // Given no estimated offset, unlike the popover above, so that the layout without one is
        // pictured too.
        auto pdcNoEstimate = std::make_unique<PdcOffsetPopover> (parameters, "pedalPdcOffset", "Pedal Loader");
        pdcNoEstimate->setAccentColour (Theme::purpleAccent.get());
        add ("pdc_offset_popover_no_estimate", std::move (pdcNoEstimate), 218, 150);

        auto eq = std::make_unique<EqResetBehaviorPopover>();
        eq->accentColour = Theme::accent.get();
        eq->setBehavior ({ true, false, true });
        add ("eq_reset_popover", std::move (eq), 218, 166);
        // Left with the behaviour it was constructed with, to show the choice of resetting nothing
        // beside the mixed choice above.
        auto eqNone = std::make_unique<EqResetBehaviorPopover>();
        eqNone->accentColour = Theme::accent.get();
        add ("eq_reset_popover_dont_reset", std::move (eqNone), 218, 166);
        add ("eq_reset_button", std::make_unique<EqResetSettingsButton>(), 30, 30);
        auto eqButtonOpen = std::make_unique<EqResetSettingsButton>();
        eqButtonOpen->setToggleState (true, juce::dontSendNotification);
        add ("eq_reset_button_open", std::move (eqButtonOpen), 30, 30);

        auto phone = std::make_unique<PhoneNavigationBar> ([] (PhoneDestination) {});
        add ("phone_navigation_bar", std::move (phone), 400, 64);

        // State 0 is on, 1 is off, and 2 is off and not interactive, which is the dimmed star.
        for (int state = 0; state < 3; ++state)
        {
            auto star = std::make_unique<FavoriteStarButton>();
            star->setToggleState (state == 0, juce::dontSendNotification);
            star->setInteractive (state != 2);
            add (state == 0 ? "star_on" : state == 1 ? "star_off" : "star_off_not_interactive", std::move (star), 26, 26);
        }
        // The spinner is pictured without being set spinning, so the position of its arc does not
        // depend on when the picture is taken.
        auto spinner = std::make_unique<FrameSpinnerComponent>();
        // The tone browser's colours.
        spinner->trackColour = Theme::pick (0x8F29302E, 0x8FB6C0CE);
        spinner->arcColour = Theme::accent.get();
        add ("spinner", std::move (spinner), 30, 30);

        auto scrollbar = std::make_unique<juce::ScrollBar> (true);
        scrollbar->setRangeLimits (0.0, 100.0);
        // The second number is a length, not an end: the thumb covers 20 to 50 out of 100.
        scrollbar->setCurrentRange (20.0, 30.0);
        add ("scrollbar", std::move (scrollbar), 10, 120);

        add ("theme_painters", std::make_unique<PainterSample>(), 340, 130);

        // The array has room for three button texts. The count says how many are used, and the
        // rest are empty strings that only fill the places.
        struct AlertCase
        {
            const char* name;
            const char* title;
            const char* message;
            const char* buttons[3];
            int count;
            juce::MessageBoxIconType icon;
        };
        const AlertCase alerts[] = {
            { "alert_warning_two_buttons", "Sound Load Failed", "The model file could not be read. It may be damaged or of a newer format.",
              { "OK", "Cancel", "" }, 2, juce::MessageBoxIconType::WarningIcon },
            { "alert_three_buttons_no_icon", "Replace preset?", "A preset of this name exists already.",
              { "Replace", "Keep Both", "Cancel" }, 3, juce::MessageBoxIconType::NoIcon },
            { "alert_load_preset", "Load Preset?", "Loading will discard any unsaved changes!", { "Yes", "No", "" }, 2,
              juce::MessageBoxIconType::WarningIcon },
            { "alert_preset_not_saved", "Preset Not Saved",
              "The preset could not be saved to \"/home/user/Documents/Korvel/Pelorin/Presets/Clean.pelorinpreset\". The previous file is unchanged.",
              { "OK", "", "" }, 1, juce::MessageBoxIconType::WarningIcon },
            { "alert_download_error", "TONE3000 Download Error", "The download of Plexi Crunch failed. Please try again.", { "OK", "", "" }, 1,
              juce::MessageBoxIconType::WarningIcon },
        };
        for (const auto& alert : alerts)
        {
            // Alert windows need a display. Without one these tiles are left out and the test goes
            // on, which is possible because none of the later checks looks up an alert by name.
            if (! hosttest::haveDisplay())
                break;
            // createAlertWindow() returns a plain pointer that the caller owns. The unique_ptr
            // deletes the window at the end of each round, so only its picture goes into the tile.
            std::unique_ptr<juce::AlertWindow> window (getSharedAmpLookAndFeel().createAlertWindow (
                alert.title, alert.message, alert.buttons[0], alert.buttons[1], alert.buttons[2], alert.icon, alert.count, nullptr));
            // An alert is a top-level window: it is drawn on its own, never as a child.
            struct Picture : juce::Component
            {
                void paint (juce::Graphics& g) override { g.drawImageAt (image, 0, 0); }
                juce::Image image;
            };
            auto picture = std::make_unique<Picture>();
            picture->image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            // The size is taken while the window still exists. The tile gets the same size, so the
            // picture is neither scaled nor cut.
            const auto w = window->getWidth(), h = window->getHeight();
            add (alert.name, std::move (picture), w, h);
        }

        auto tunerPanel = std::make_unique<Karvo::Tuner::UI> (detector);
        tunerPanel->setLightAppearance (! darkAppearanceActive);
        // Makes the panel take up the detector's reading at once. The narrow panel below does not
        // get this call, so it shows its state without a pitch although it has the same detector.
        tunerPanel->refresh();
        add ("tuner_panel", std::move (tunerPanel), 640, 190);
        auto narrowTuner = std::make_unique<Karvo::Tuner::UI> (detector);
        narrowTuner->setLightAppearance (! darkAppearanceActive);
        add ("tuner_panel_narrow_no_pitch", std::move (narrowTuner), 360, 170);
        return tiles;
    }

    hosting::ParameterHost host;
    // Refers into host and is initialised from it, so host must stay declared above it.
    juce::AudioProcessorValueTreeState& parameters = host.parameters;
    Karvo::Tuner::Processor detector;
};

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

TEST_F (SnapshotTest, everyControlRendersInBothThemes)
{
    for (const bool dark : { true, false })
    {
        // Must come before the tiles are built, not merely before they are painted: buildTiles()
        // copies theme colours into several controls, which would otherwise keep those of the
        // previous theme.
        darkAppearanceActive = dark;
        const juce::String theme = dark ? "dark" : "bright";
        auto tiles = buildTiles();
        std::vector<RenderedTile> rendered;
        for (auto& tile : tiles)
        {
            auto image = render (*tile);
            writePng (image, tile->name + "_" + theme + ".png");
            rendered.push_back ({ tile->name, image });
        }
        writePng (makeSheet (rendered), "sheet_" + theme + ".png");

        // Returns a reference into the rendered list, so nothing may be added to that list after
        // the first lookup.
        auto find = [&] (const juce::String& name) -> const juce::Image&
        {
            for (const auto& r : rendered)
                if (r.name == name)
                    return r.image;
            // An unknown name is recorded as a failure, and the first picture is returned in its
            // place so that the remaining checks still run.
            ADD_FAILURE() << "no tile " << name;
            return rendered.front().image;
        };
        const int m = Tile::margin;
        SCOPED_TRACE (theme.toStdString());

        // The phone bar fills with the window colour below a one-pixel top line.
        const auto& phone = find ("phone_navigation_bar");
        // Row 40 of the bar is well inside its fill, while row 0, checked next, is the top line
        // and must differ. Column 2 lies to the left of the first button.
        EXPECT_EQ (pixel (phone, m + 2, m + 40), Theme::window.get());
        EXPECT_NE (pixel (phone, m + 2, m), Theme::window.get());

        // Popovers fill with the raised field colour.
        EXPECT_EQ (pixel (find ("pdc_offset_popover"), m + 6, m + 60), Theme::raisedField.get());
        const auto& eq = find ("eq_reset_popover");
        // Takes the fill at a point away from the texts and the edge. The same colour is then
        // expected two rows above the separator, which shows that the line is thin and where it
        // lies.
        EXPECT_EQ (pixel (eq, m + 6, m + 100), Theme::raisedField.get());
        // The separator line lies on row 61.
        EXPECT_NE (pixel (eq, m + 100, m + 61), Theme::raisedField.get());
        EXPECT_EQ (pixel (eq, m + 100, m + 59), Theme::raisedField.get());

        // The meter's clip mark at the top of the bar, its green at the bottom.
        const auto& meter = find ("level_meter_mono_clip");
        // Column 34 lies wholly within the bar and row 7 is in the middle of the mark, so no
        // smoothed edge is mixed into the colour.
        const auto clipMark = pixel (meter, m + 34, m + 7); // bar at x 33.5..35.5, mark at y 5..9
        // Limits instead of one exact colour: strong red with green below half is enough to tell
        // the clip mark from the green of the bar.
        EXPECT_GT (clipMark.getRed(), 0xE0);
        EXPECT_LT (clipMark.getGreen(), 0x80);

        // The tuner panel draws its own palette.
        const auto palette = Karvo::Tuner::makePalette (! dark);
        const auto& panel = find ("tuner_panel");
        // The sums are the margin, the meter's position, the track's offset and a step inwards: 12
        // + 24 + 6 + 30 = 72 across and 12 + 74 + 18 + 15 = 119 down. A change to the panel's
        // layout has to be followed here.
        const auto meterTrack = pixel (panel, m + 24 + 6 + 30, m + 74 + 18 + 15); // meter at y 74, track 18 below
        EXPECT_EQ (meterTrack.getARGB(), palette[Karvo::Tuner::meterTrackColour].getARGB());
    }
}

} // namespace
} // namespace uitest
