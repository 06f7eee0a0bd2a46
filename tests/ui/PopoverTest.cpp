// The delay-compensation and EQ-reset popovers: every edit of the offset is one change
// gesture on the slot's parameter followed by one commit, the drag and typing rules, the
// estimate, the layout at the editor's sizes; the EQ rows' ticks and reports.

#include "UiTestFixture.h"

#include "hosting/ParameterHost.h"
#include "rig/ParameterIds.h"
#include "rig/Processor.h"
#include "ui/EqResetBehaviorPopover.h"
#include "ui/EqResetSettingsButton.h"
#include "ui/PdcOffsetDismissOverlay.h"
#include "ui/PdcOffsetPopover.h"

#include <memory>
#include <vector>

namespace uitest
{
namespace
{
using namespace Karvo::Pelorin;

// Binds a popover to the amp slot's offset parameter in a ParameterHost and watches it from two
// sides: a listener on the parameter counts gestures, and the popover's callback counts commits. A
// single edit should show up as one begin, one end and one commit.
class PdcPopoverTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parameter = host.parameters.getParameter (ParameterIds::ampPdcOffset);
        ASSERT_NE (parameter, nullptr);
        parameter->addListener (&gestures);
        popover = std::make_unique<PdcOffsetPopover> (host.parameters, ParameterIds::ampPdcOffset, "Amp & Cab Loader");
        popover->setSize (218, 150);
        popover->onOffsetCommitted = [this] { ++commits; };
    }

    void TearDown() override
    {
        // Destroying the popover can end a gesture still open on the parameter, so it goes while
        // the listener is registered. After a test that has already destroyed it, this does
        // nothing.
        popover.reset();
        parameter->removeListener (&gestures);
        UiTest::TearDown();
    }

    // Assigning {} to the counter zeroes it in place. Its address stays the same, so it remains
    // registered with the parameter.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0, values = 0;
    };

    // The parameter holds a normalised value from 0 to 1. Converting back can miss a whole sample
    // count by a tiny float error, hence the rounding.
    int stored() const { return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())); }

    // Calls the label's mouse handlers directly: a press, a move to half the distance, a move to
    // the full distance and a release. The two moves show that a gesture is not opened per move,
    // and that the value follows the distance from the press: for 30 right and 10 down the moves
    // are worth 10 and then 20, not 30 together.
    void drag (juce::Point<float> by, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto& label = popover->offsetLabel;
        const juce::Point<float> start (50.0f, 10.0f);
        label.mouseDown (mouseEvent (label, start, button));
        label.mouseDrag (mouseEvent (label, start + by * 0.5f, button, start));
        label.mouseDrag (mouseEvent (label, start + by, button, start));
        label.mouseUp (mouseEvent (label, start + by, {}, start));
    }

    // Replaces the editor's text and closes it, where false means the text is kept, not discarded.
    // setText does not pass through the editor's input filter, so texts such as "300 sample" reach
    // the parsing that the tests are after.
    void type (const juce::String& text)
    {
        auto& label = popover->offsetLabel;
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        label.hideEditor (false);
    }

    // Declared before the popover, which is built on its parameters, so it is destroyed after it.
    hosting::ParameterHost host;
    juce::RangedAudioParameter* parameter = nullptr;
    GestureCounter gestures;
    std::unique_ptr<PdcOffsetPopover> popover;
    int commits = 0;
};

TEST_F (PdcPopoverTest, aDragIsOneGestureOfOneSamplePerPixel)
{
    // Setting the starting value is itself an edit of the parameter, so the counters are cleared
    // after it.
    popover->offsetLabel.applyOffsetSamples (100);
    gestures = {};
    commits = 0;

    drag ({ 30.0f, 10.0f });
    EXPECT_EQ (stored(), 120) << "30 right, 10 down";
    EXPECT_EQ (popover->offsetLabel.getText(), "120 samples");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (commits, 1);

    // Both ends of the range hold during a drag: 120 - 500 stops at 0, and 60000 pixels upwards
    // stop at 50000.
    drag ({ -500.0f, 0.0f });
    EXPECT_EQ (stored(), 0);
    drag ({ 0.0f, -60000.0f });
    EXPECT_EQ (stored(), 50000);

    gestures = {};
    drag ({ -40.0f, 0.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (stored(), 50000) << "the right button changes nothing";
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (PdcPopoverTest, typedTextKeepsItsLeadingDigitsWithinTheRange)
{
    TestWindow window (*popover, 300, 200);
    // A value above the range is cut to 50000, empty text counts as 0, a fraction is rounded (12.6
    // gives 13) and a leading plus sign with its spaces is skipped. Neighbouring cases differ in
    // value, so a result left over from the case before can't pass.
    const std::pair<const char*, int> cases[] = { { "300 sample", 300 }, { "75000", 50000 }, { "", 0 }, { "12.6", 13 }, { "+ 42", 42 } };
    for (const auto& [text, expected] : cases)
    {
        gestures = {};
        commits = 0;
        type (text);
        EXPECT_EQ (stored(), expected) << text;
        EXPECT_EQ (popover->offsetLabel.getText(), juce::String (expected) + " samples");
        EXPECT_EQ (gestures.begins, 1) << text;
        EXPECT_EQ (gestures.ends, 1) << text;
        EXPECT_EQ (commits, 1) << text;
    }

    // The editor takes at most 8 digits; Return opens it only during keyboard navigation.
    auto& label = popover->offsetLabel;
    EXPECT_FALSE (label.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    keyboardNavigationActive = true;
    EXPECT_TRUE (label.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ({}, false);
    // Unlike setText, insertTextAtCaret goes through the input filter. The "a" is dropped first,
    // and of the nine digits left the last is cut off.
    label.getCurrentTextEditor()->insertTextAtCaret ("12a3456789");
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "12345678");

    // A value that arrives while the user is typing changes the label's number but must not
    // overwrite the text being typed.
    label.setOffsetSamples (77);
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "12345678") << "an open editor keeps its text";
    EXPECT_EQ (label.getOffsetSamples(), 77);
    label.hideEditor (true);
}

TEST_F (PdcPopoverTest, theButtonsAreOneGestureEachAndFollowTheEstimate)
{
    EXPECT_FALSE (popover->setToEstimateButton.isEnabled());
    // Zero is a usable estimate and enables the button; a negative one disables it.
    popover->setEstimatedOffset (0);
    EXPECT_TRUE (popover->setToEstimateButton.isEnabled());
    popover->setEstimatedOffset (-1);
    EXPECT_FALSE (popover->setToEstimateButton.isEnabled());

    popover->setEstimatedOffset (640);
    // JUCE delivers triggerClick through the message loop, so the effect can only be checked after
    // pumping until the commit arrives.
    popover->setToEstimateButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return commits == 1; }));
    EXPECT_EQ (stored(), 640);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    popover->resetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return commits == 2; }));
    // The parameter is already at 0 here, yet the click makes a full gesture. With the estimate
    // click and the first Reset that gives three begins and three ends.
    popover->resetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return commits == 3; })) << "Reset at 0 still writes and commits";
    EXPECT_EQ (stored(), 0);
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);
}

TEST_F (PdcPopoverTest, destroyingTheLabelEndsAnOpenGesture)
{
    // A label on its own, with its parameter set by hand, shows that the label's own destruction
    // closes the gesture, without a popover around it.
    auto label = std::make_unique<OffsetValueLabel>();
    label->parameter = parameter;
    int ended = 0;
    label->onGestureEnd = [&] { ++ended; };
    label->setSize (100, 20);
    const juce::Point<float> start (50.0f, 10.0f);
    label->mouseDown (mouseEvent (*label, start));
    // No mouseUp follows, so the gesture is still open when the label is destroyed.
    label->mouseDrag (mouseEvent (*label, start + juce::Point<float> (5.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, start));
    EXPECT_TRUE (label->isGestureActive());
    label.reset();
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (ended, 1);

    // The popover's own destruction reports no commit.
    auto& own = popover->offsetLabel;
    own.mouseDown (mouseEvent (own, start));
    own.mouseDrag (mouseEvent (own, start + juce::Point<float> (5.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, start));
    // Cleared after the drag, so the check below sees just what the destruction itself reports.
    commits = 0;
    popover.reset();
    // One end came from the label above and one from this popover: the parameter's gesture is
    // closed, but the commit callback stays silent.
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (commits, 0);
}

TEST_F (PdcPopoverTest, withoutItsParameterValuesGoToTheCallback)
{
    // The id matches no parameter, so the label is left with a null one and hands its values to
    // onValueChange instead.
    PdcOffsetPopover orphan (host.parameters, "noSuchParameter", "Cab Loader");
    EXPECT_EQ (orphan.offsetLabel.parameter, nullptr);
    std::vector<int> values;
    orphan.offsetLabel.onValueChange = [&] (int v) { values.push_back (v); };
    // The range applies on this path too: 60000 arrives at the callback as 50000, and just once.
    orphan.offsetLabel.applyOffsetSamples (60000);
    EXPECT_EQ (values, std::vector<int> { 50000 });
}

TEST_F (PdcPopoverTest, laysOutItsRowsAtTheEditorsSize)
{
    // The numbers keep a margin of 12 in a 218 x 150 popover: the estimate button ends at 100 +
    // 106 = 206, the label spans 12 to 206, and the reset button ends at 116 + 22 = 138.
    EXPECT_EQ (popover->setToEstimateButton.getBounds(), juce::Rectangle<int> (100, 44, 106, 22));
    EXPECT_EQ (popover->offsetLabel.getBounds(), juce::Rectangle<int> (12, 88, 194, 23));
    EXPECT_EQ (popover->resetButton.getBounds(), juce::Rectangle<int> (12, 116, 54, 22));
    EXPECT_EQ (popover->getEstimateBox().getWidth(), 80.0f);
    EXPECT_EQ (popover->getTitle(), "Amp & Cab Loader");
    EXPECT_TRUE (popover->isAlwaysOnTop());

    popover->setSize (218, 110);
    EXPECT_EQ (popover->resetButton.getHeight(), 0) << "a low popover shrinks the last rows first";
    EXPECT_EQ (popover->offsetLabel.getHeight(), 13);
}

TEST_F (PdcPopoverTest, theRigAppliesWhatThePopoverWritesToItsParameter)
{
    // The popover only edits the parameter; the rig reads the offset from it.
    Processor rig (host.parameters);
    popover->offsetLabel.applyOffsetSamples (321);
    // The applied offset is read straight after the write, with no audio block and no message
    // pumping in between.
    EXPECT_EQ (rig.getModelAccess (Processor::amp).getAppliedPdcOffsetSamples(), 321);
    drag ({ 10.0f, 0.0f });
    EXPECT_EQ (rig.getModelAccess (Processor::amp).getAppliedPdcOffsetSamples(), 331);
    // The pedal slot has its own offset, which edits of the amp's parameter leave alone.
    EXPECT_EQ (rig.getModelAccess (Processor::pedal).getAppliedPdcOffsetSamples(), 0);
}

TEST_F (PdcPopoverTest, theOverlayReportsAPressAnywhere)
{
    int dismissed = 0;
    PdcOffsetDismissOverlay overlay ([&] { ++dismissed; });
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    overlay.setSize (300, 300);
    // The press alone dismisses; no release is needed.
    overlay.mouseDown (mouseEvent (overlay, { 10.0f, 10.0f }));
    EXPECT_EQ (dismissed, 1);
}

//==============================================================================
// EQ reset

using EqPopoverTest = UiTest;

TEST_F (EqPopoverTest, rowsToggleTheirFlagsAndDontResetClearsThem)
{
    EqResetBehaviorPopover popover;
    std::vector<EqResetBehavior> reports;
    popover.onChange = [&] (EqResetBehavior b) { reports.push_back (b); };
    EXPECT_TRUE (popover.dontResetOption.selected);

    // Clicks arrive through the message loop, so this waits until there is exactly one report more
    // than before. A click without a report fails here.
    auto click = [&] (EqResetOptionButton& row)
    {
        const auto before = reports.size();
        row.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return reports.size() == before + 1; }));
    };

    click (popover.pedalOption);
    EXPECT_TRUE (reports.back().resetOnPedalLoad && ! reports.back().resetOnAmpLoad && ! reports.back().resetOnCabLoad);
    EXPECT_FALSE (popover.dontResetOption.selected);
    click (popover.cabOption);
    EXPECT_TRUE (reports.back().resetOnPedalLoad && reports.back().resetOnCabLoad);
    // The flags go from pedal, to pedal and cab, to cab alone, to none, with one report for each
    // click.
    click (popover.pedalOption);
    click (popover.cabOption);
    EXPECT_FALSE (reports.back().resetOnPedalLoad || reports.back().resetOnAmpLoad || reports.back().resetOnCabLoad);
    EXPECT_TRUE (popover.dontResetOption.selected) << "clearing the last flag ticks Don't reset again";

    click (popover.dontResetOption);
    // Four row clicks and this one make five, although this one changes no flag.
    EXPECT_EQ (reports.size(), 5u) << "Don't reset again still reports";

    const auto count = reports.size();
    // Setting the state from code updates the ticks without calling onChange, so an owner can push
    // a state in without getting it back as a user's edit.
    popover.setBehavior ({ true, true, true });
    EXPECT_EQ (reports.size(), count) << "setBehavior reports nothing";
    EXPECT_FALSE (popover.dontResetOption.selected);
    EXPECT_TRUE (popover.pedalOption.selected && popover.ampOption.selected && popover.cabOption.selected);
}

TEST_F (EqPopoverTest, laysOutItsRowsAndSeparatorAtTheEditorsSize)
{
    EqResetBehaviorPopover popover;
    popover.setSize (218, 166);
    EXPECT_EQ (popover.dontResetOption.getBounds(), juce::Rectangle<int> (12, 30, 194, 24));
    EXPECT_EQ (popover.pedalOption.getBounds(), juce::Rectangle<int> (12, 70, 194, 24));
    EXPECT_EQ (popover.ampOption.getBounds(), juce::Rectangle<int> (12, 99, 194, 24));
    EXPECT_EQ (popover.cabOption.getBounds(), juce::Rectangle<int> (12, 128, 194, 24));
    // The line lies in the gap between the first row, which ends at 30 + 24 = 54, and the pedal
    // row at 70.
    EXPECT_EQ (popover.getSeparatorY(), 61.5f);
    EXPECT_EQ (popover.accentColour, juce::Colour (0xFFFFA500));
}

TEST_F (EqPopoverTest, theSettingsButtonPlacesItsIconBySize)
{
    EqResetSettingsButton button;
    EXPECT_EQ (button.getName(), "Reset EQ behavior");
    EXPECT_EQ (button.getTooltip(), "Reset EQ behavior");
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_NE (button.icon, nullptr);
    // The icon is centred but does not grow with the button: (30 - 25) / 2 = 2.5 on the small one
    // and (40 - 18) / 2 = 11 on the large one.
    EXPECT_EQ (EqResetSettingsButton::getIconArea (30, 30), juce::Rectangle<float> (2.5f, 2.5f, 25.0f, 25.0f));
    EXPECT_EQ (EqResetSettingsButton::getIconArea (40, 40), juce::Rectangle<float> (11.0f, 11.0f, 18.0f, 18.0f));
}

} // namespace
} // namespace uitest
