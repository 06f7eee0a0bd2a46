// The zoom field, the knob readouts and the keyboard knob: zoom text, menu and typed
// zooms; the readout's hold, linger and fade; typed values through the parameter's own
// text conversion as one change gesture; arrow keys only during keyboard navigation.

#include "UiTestFixture.h"
#include "display/WindowFocus.h"

#include "hosting/ParameterHost.h"
#include "rig/ParameterIds.h"
#include "ui/KeyboardKnobSlider.h"
#include "ui/KnobReadoutLabel.h"
#include "ui/NumericText.h"
#include "ui/ZoomValueLabel.h"

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

using ZoomFieldTest = UiTest;

TEST_F (ZoomFieldTest, showsTheZoomWithinItsRangeAsAPercentage)
{
    ZoomValueLabel zoom;
    EXPECT_EQ (zoom.getText(), "100%");
    int reports = 0;
    zoom.onZoomChanged = [&] (double) { ++reports; };

    // The range is 0.5 to 4: 0.25 is raised to 50% and 5.0 lowered to 400%. A zoom between whole
    // percentages shows a whole one, 125.49 as 125%.
    const std::pair<double, const char*> cases[] = { { 0.25, "50%" }, { 5.0, "400%" }, { 1.2549, "125%" }, { 0.75, "75%" } };
    for (const auto& [value, text] : cases)
    {
        zoom.setZoom (value);
        EXPECT_EQ (zoom.getText(), text) << value;
    }
    EXPECT_EQ (reports, 0) << "setZoom never reports";

    // The menu ticks the item for the percentage shown, so 1.2549 still finds the 125 entry
    // although it is not exactly 1.25.
    zoom.setZoom (1.2549);
    const auto menu = zoom.createZoomMenu();
    int ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, 125);
}

TEST_F (ZoomFieldTest, menuChoicesSetAndReportAZoomOrOpenTheEditor)
{
    ZoomValueLabel zoom;
    TestWindow window (zoom);
    zoom.setBounds (10, 10, 70, 24);
    std::vector<double> reports;
    zoom.onZoomChanged = [&] (double z) { reports.push_back (z); };

    // JUCE passes 0 when a menu is closed without a choice, so 0 can't serve as the id of an item.
    zoom.handleZoomMenuResult (0);
    EXPECT_TRUE (reports.empty()) << "a dismissed menu changes nothing";
    EXPECT_EQ (zoom.getText(), "100%");

    // Item ids are percentages, so 150 means a factor of 1.5.
    zoom.handleZoomMenuResult (150);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], 1.5);
    EXPECT_EQ (zoom.getText(), "150%");

    // Choosing the custom item just opens the editor; a report has to wait for a typed zoom.
    zoom.handleZoomMenuResult (ZoomValueLabel::customItemId);
    EXPECT_TRUE (zoom.isBeingEdited());
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (ZoomFieldTest, typedZoomsAreFactorsOrPercentagesWithinTheRange)
{
    ZoomValueLabel zoom;
    TestWindow window (zoom);
    zoom.setBounds (10, 10, 70, 24);
    std::vector<double> reports;
    zoom.onZoomChanged = [&] (double z) { reports.push_back (z); };

    // A small number is taken as a factor, a larger one as a percentage: "2" is 2.0 and "150" is
    // 1.5. "5" would be too large as a factor, so it is 5% and is raised to 0.5, while "1000" is
    // 1000% and is cut to 4.0. A comma works as a decimal point, and text without a number above
    // zero gives 1.0.
    const std::pair<const char*, double> cases[] = {
        { "150", 1.5 }, { "150%", 1.5 }, { "2", 2.0 }, { "5", 0.5 }, { "", 1.0 }, { "0", 1.0 }, { "%", 1.0 }, { "1000", 4.0 }, { "1,5", 1.5 },
    };
    for (const auto& [typed, expected] : cases)
    {
        zoom.showEditor();
        auto* editor = zoom.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (typed, false);
        zoom.hideEditor (false);
        ASSERT_FALSE (reports.empty()) << typed;
        EXPECT_DOUBLE_EQ (reports.back(), expected) << typed;
        EXPECT_EQ (zoom.getZoom(), expected);
    }
    // The last case typed "1,5"; the field shows the resulting zoom in its own form, not the text
    // as typed.
    EXPECT_EQ (zoom.getText(), "150%");

    // The editor takes at most four characters, digits and "%" only.
    zoom.showEditor();
    auto* editor = zoom.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({}, false);
    // The "a" is dropped first, and the remaining "12%45" is then cut to four characters.
    editor->insertTextAtCaret ("12a%45");
    EXPECT_EQ (editor->getText(), "12%4");
    zoom.hideEditor (true);
}

TEST_F (ZoomFieldTest, aSingleClickOpensTheMenuLaterAndADoubleClickTheEditor)
{
    ZoomValueLabel zoom;
    TestWindow window (zoom);
    zoom.setBounds (10, 10, 70, 24);
    // The first press does not open the menu at once but leaves it pending, which gives a second
    // press the chance to turn the click into a double click.
    zoom.mouseDown (mouseEvent (zoom, { 5.0f, 5.0f }));
    EXPECT_TRUE (zoom.isMenuPending());
    // The last argument is the number of clicks. The double click must cancel the pending menu, or
    // it would open over the editor.
    zoom.mouseDown (mouseEvent (zoom, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, {}, 2));
    EXPECT_FALSE (zoom.isMenuPending());
    EXPECT_TRUE (zoom.isBeingEdited());

    EXPECT_FALSE (zoom.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (NumericText, keepsTheLeadingNumber)
{
    // Leading spaces and plus signs are skipped and reading stops at the first character that
    // can't belong to the number. A minus sign and a decimal comma are kept as they are, so
    // turning the comma into a point is left to the caller.
    EXPECT_EQ (parseNumericPrefix ("  + +  12.5 dB"), "12.5");
    EXPECT_EQ (parseNumericPrefix ("-3,2x"), "-3,2");
    EXPECT_EQ (parseNumericPrefix ("abc"), "");
}

//==============================================================================
// Readout and knob, on the rig's "in" parameter

class KnobTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Made before the readout is attached, so the knob already has the parameter's range and
        // text conversion by then.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (host.parameters, Karvo::Pelorin::ParameterIds::in, knob);
        // The link runs both ways: the knob reaches the readout through this plain pointer, and
        // attachToSlider below gives the readout its knob.
        knob.readout = &readout;
        readout.attachToSlider (knob, "Input");
        parameter = host.parameters.getParameter (Karvo::Pelorin::ParameterIds::in);
        parameter->addListener (&gestures);
    }

    void TearDown() override
    {
        parameter->removeListener (&gestures);
        // The attachment is tied to both the knob and the parameter, so it has to go before either
        // of them.
        attachment.reset();
        UiTest::TearDown();
    }

    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0, values = 0;
    };

    hosting::ParameterHost host;
    KeyboardKnobSlider knob;
    KnobReadoutLabel readout;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    GestureCounter gestures;
};

TEST_F (KnobTest, theReadoutShowsTheNameAtRestAndTheValueWhileHeld)
{
    EXPECT_EQ (readout.getText(), "Input");
    // At rest the label holds the name but is fully transparent.
    EXPECT_EQ (readout.getAlpha(), 0.0f);
    EXPECT_EQ (readout.getValueText(), parameter->getText (parameter->getValue(), 1024) + knob.getTextValueSuffix())
        << "the slider's text is the parameter's";

    readout.hoverSlider = true;
    readout.showValue();
    // tick takes the time in milliseconds as an argument, so eight seconds pass here without
    // waiting.
    readout.tick (1000.0);
    readout.tick (9000.0);
    EXPECT_EQ (readout.getAlpha(), 1.0f) << "held while hovered";

    readout.hoverSlider = false;
    readout.startFade(); // the countdown begins now
    const double start = juce::Time::getMillisecondCounterHiRes();
    // The start time was read just after the countdown began, so the real elapsed time is slightly
    // more than 990 ms. The 10 ms left before the full second absorb that.
    readout.tick (start + 990.0);
    EXPECT_EQ (readout.getAlpha(), 1.0f) << "lingers for a second";
    // 2000 ms less the 1000 ms of lingering is 1000 ms into a fade of 2000 ms, hence 0.5. The
    // tolerance of 0.01 stands for 20 ms of that fade.
    readout.tick (start + 2000.0);
    EXPECT_NEAR (readout.getAlpha(), 0.5f, 0.01f) << "halfway through the two-second fade";

    readout.hoverLabel = true;
    readout.tick (start + 2500.0);
    EXPECT_EQ (readout.getAlpha(), 1.0f) << "hovering the readout during the fade holds it again";
    readout.hoverLabel = false;
    readout.tick (start + 2600.0);
    // The gap between the two ticks is just over the 1000 ms of lingering plus the 2000 ms of
    // fading, so the fade is complete and the ticking stops.
    readout.tick (start + 2600.0 + 3001.0);
    EXPECT_EQ (readout.getAlpha(), 0.0f);
    EXPECT_FALSE (readout.isTicking());
    EXPECT_EQ (readout.getText(), "Input");
}

TEST_F (KnobTest, aPressOnTheReadoutEditsOnlyWhileItShowsTheValue)
{
    TestWindow window (readout);
    readout.setBounds (0, 0, 80, 20);
    readout.mouseDown (mouseEvent (readout, { 5.0f, 5.0f }));
    EXPECT_FALSE (readout.isBeingEdited()) << "a press on the name does nothing";

    readout.showValue();
    readout.mouseDown (mouseEvent (readout, { 5.0f, 5.0f }));
    ASSERT_TRUE (readout.isBeingEdited());
    auto* editor = readout.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The editor must open with the value and not with the name the label shows at rest. With all
    // of it selected, typing replaces it.
    EXPECT_EQ (editor->getText(), readout.getValueText());
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), readout.getValueText().length()) << "the value is selected";
    readout.hideEditor (true);
}

TEST_F (KnobTest, aTypedValueGoesThroughTheParametersConversionAsOneGesture)
{
    TestWindow window (readout);
    readout.setBounds (0, 0, 80, 20);
    readout.showValue();
    readout.showEditor();
    auto* editor = readout.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("-6.5", false);
    readout.hideEditor (false);

    // The expected value comes from the parameter's own text conversion, so the test holds
    // whatever rounding that conversion applies to -6.5.
    const auto expected = parameter->convertFrom0to1 (parameter->getValueForText ("-6.5"));
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), expected, 1.0e-4);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (readout.getText(), readout.getValueText());
}

TEST_F (KnobTest, arrowKeysStepOnlyDuringKeyboardNavigation)
{
    knob.setValue (0.0, juce::sendNotificationSync);
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);

    // Keys are sent through the Component base class; the virtual call still ends in the knob's
    // own handler.
    juce::Component& asComponent = knob;
    EXPECT_FALSE (asComponent.keyPressed (up));
    EXPECT_EQ (knob.getValue(), 0.0) << "not consumed and not passed to the slider";

    keyboardNavigationActive = true;
    struct Step
    {
        juce::KeyPress key;
        double change;
    };
    // Shift makes the step ten times larger and Alt ten times smaller, so both together give the
    // plain step of 1 again.
    const Step steps[] = {
        { up, 1.0 },
        { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), 10.0 },
        { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0), 0.1 },
        { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 0), 1.0 },
        { juce::KeyPress (juce::KeyPress::leftKey), -1.0 },
    };
    for (const auto& step : steps)
    {
        const auto before = knob.getValue();
        gestures.begins = gestures.ends = 0;
        EXPECT_TRUE (asComponent.keyPressed (step.key));
        // Each change is measured from the value just before the key, because the steps build on
        // each other. The tolerance is still narrow enough to tell the 0.1 step from no step at
        // all.
        EXPECT_NEAR (knob.getValue() - before, step.change, 0.051) << step.key.getTextDescription();
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
    EXPECT_TRUE (readout.keyboardHold);

    knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
    // The key counts as handled even though the value can't go lower. The space key below is not
    // the knob's, so it is passed on.
    EXPECT_TRUE (asComponent.keyPressed (down));
    EXPECT_EQ (knob.getValue(), knob.getMinimum()) << "stays at the minimum";
    EXPECT_FALSE (asComponent.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (KnobTest, returnOpensTheReadoutsEditorAndFocusHoldsIt)
{
    TestWindow window (readout);
    readout.setBounds (0, 0, 80, 20);
    juce::Component& asComponent = knob;
    keyboardNavigationActive = true;
    EXPECT_TRUE (asComponent.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (readout.isBeingEdited());
    readout.hideEditor (true);

    // The readout is optional: without one there is no editor to open, and Return is left
    // unhandled.
    knob.readout = nullptr;
    EXPECT_FALSE (asComponent.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    knob.readout = &readout;

    // Cleared by hand, so that the focus call alone can account for the hold seen below. Focus
    // gained by a mouse click counts as well.
    readout.keyboardHold = false;
    knob.focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (readout.keyboardHold);
    EXPECT_EQ (readout.getAlpha(), 1.0f);
    knob.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (readout.keyboardHold);
}

TEST_F (KnobTest, theValueStaysWhileTheKnobHasTheFocusAndGoesWhenADialogLeftTheEditorWithoutIt)
{
    // The knob, the readout and a second button share one parent, so the focus can move between
    // them inside a single window.
    juce::Component holder;
    holder.setSize (200, 100);
    holder.addAndMakeVisible (knob);
    holder.addAndMakeVisible (readout);
    juce::TextButton other ("Other");
    holder.addAndMakeVisible (other);
    knob.setBounds (0, 30, 60, 60);
    readout.setBounds (0, 0, 80, 20);
    other.setBounds (100, 30, 60, 30);
    TestWindow window (holder);
    // JUCE takes in the display's focus event for the window first: one handled later
    // would move the focus away from the knob.
    ASSERT_TRUE (windowfocus::focusWindow (window.host));

    // While the knob keeps the focus its value stays, however long.
    knob.grabKeyboardFocus();
    ASSERT_TRUE (knob.hasKeyboardFocus (false));
    const double start = juce::Time::getMillisecondCounterHiRes();
    // Ten seconds in steps of 16 ms are far more than the three that lingering and fading take, so
    // just the focus can be keeping the value visible.
    for (double t = 0.0; t <= 10000.0; t += 16.0)
        readout.tick (start + t);
    EXPECT_EQ (readout.getAlpha(), 1.0f);

    readout.showEditor();
    ASSERT_TRUE (readout.isBeingEdited());

    // A dialog takes the focus while the editor is open (JUCE leaves an editor open when a
    // modal component blocks it), and once it has closed another control takes the focus.
    juce::Component dialog;
    dialog.setBounds (300, 300, 100, 50);
    dialog.setWantsKeyboardFocus (true);
    dialog.addToDesktop (0);
    dialog.setVisible (true);
    // The argument true makes the dialog take the keyboard focus as it becomes modal, which is
    // what pulls it away from the open editor.
    dialog.enterModalState (true);
    pumpFor (20);
    dialog.exitModalState (0);
    dialog.removeFromDesktop();
    pumpFor (300);
    // The focus goes to neither the knob nor the editor, so neither is left as a reason to hold
    // the value.
    other.grabKeyboardFocus();
    pumpFor (20);
    ASSERT_TRUE (other.hasKeyboardFocus (false));

    // Nothing holds the value any more: the name returns within 3 s (the timer's ticks
    // for a little over that).
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The simulated time runs 100 ms past the 3000 ms of lingering and fading, and the loop ends
    // early once the readout stops ticking.
    for (double t = 0.0; t <= 3100.0 && readout.isTicking(); t += 16.0)
        readout.tick (now + t);
    // This test never calls hideEditor, so the readout has to close the abandoned editor itself;
    // an editor left open would keep the name from coming back.
    EXPECT_FALSE (readout.isBeingEdited());
    EXPECT_EQ (readout.getAlpha(), 0.0f);
    EXPECT_EQ (readout.getText(), "Input");
}

} // namespace
} // namespace uitest
