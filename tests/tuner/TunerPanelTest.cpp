// The tuner panel: fed synthetic tones it shows the note, cents and in-tune state the
// detector publishes; the reference field's parsing and limits, kept in the plug-in state;
// the auto-mute switch's reports; the meter's dot; the layout of a narrow panel; and the
// panel on the processor's one detector, which both rigs feed.

#include "tests/ui/UiTestFixture.h"

#include "ResultPolling.h"
#include "ToneFeeder.h"
#include "ToneSignals.h"

#include "plugin/PluginProcessor.h"
#include "tuner/UI.h"

#include <atomic>
#include <thread>

namespace tunertest
{
namespace
{
using Karvo::Tuner::Processor;
using Karvo::Tuner::UI;

class TunerPanelTest : public uitest::UiTest
{
protected:
    // Each test gets a fresh detector. Panels built on it are locals of the test body, so they are
    // gone before it is destroyed.
    Processor detector;
};

TEST_F (TunerPanelTest, typedReferencesAreReadLimitedAndRounded)
{
    UI panel (detector);
    EXPECT_EQ (panel.referenceLabel.getText(), "440 Hz");
    // Leading spaces and plus signs are skipped, and reading stops at the first character that
    // does not belong to the number, so "437,9" gives 437. Text without a positive number gives
    // 440. The rest is rounded and limited: 441.6 becomes 442, 12 becomes 430 and 500 becomes 450.
    const std::pair<const char*, double> cases[] = {
        { "+441.6", 442.0 }, { "  + + 432", 432.0 }, { "500", 450.0 }, { "abc", 440.0 }, { "0", 440.0 },
        { "-5", 440.0 }, { "437,9", 437.0 }, { "430.4 Hz", 430.0 }, { "12", 430.0 },
    };
    for (const auto& [typed, expected] : cases)
    {
        // 445 is not an expected result, so the 440 cases show a real reset and not a value left
        // alone.
        detector.setReferenceHz (445.0);
        panel.applyTypedReference (typed);
        EXPECT_EQ (detector.getReferenceHz(), expected) << typed;
        EXPECT_EQ (panel.referenceLabel.getText(), juce::String ((int) expected) + " Hz") << typed;
    }
}

TEST_F (TunerPanelTest, anEditOfTheFieldSetsTheReferenceAndATickNeverOverwritesTyping)
{
    UI panel (detector);
    uitest::TestWindow window (panel, 700, 220);
    panel.setBounds (0, 0, 640, 190);
    EXPECT_FALSE (panel.referenceLabel.isEditableOnSingleClick());
    EXPECT_TRUE (panel.referenceLabel.isEditableOnDoubleClick());

    panel.referenceLabel.showEditor();
    auto* editor = panel.referenceLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("44", false);
    // The stored reference changes while the editor is open, so both the direct refresh and the
    // timer have a new value they could wrongly write over "44".
    detector.setReferenceHz (436.0);
    panel.refresh();
    ASSERT_TRUE (messagepump::pumpUntilTimerFired (UI::refreshIntervalMs, 2)); // the panel's timer has run too
    EXPECT_EQ (editor->getText(), "44") << "the timer leaves the typed text alone";

    editor->setText ("+441.6", false);
    // Passing false keeps the typed text instead of discarding it, so closing the editor takes the
    // same route as a finished edit: 441.6 is stored as 442.
    panel.referenceLabel.hideEditor (false);
    EXPECT_EQ (detector.getReferenceHz(), 442.0);
    EXPECT_EQ (panel.referenceLabel.getText(), "442 Hz");

    // Set directly on the detector, the reference may have a fraction; the label rounds 447.4 to
    // 447 for display.
    detector.setReferenceHz (447.4);
    ASSERT_TRUE (pumpUntil ([&] { return panel.referenceLabel.getText() == "447 Hz"; })) << "the timer shows the stored reference";
}

TEST_F (TunerPanelTest, formatsCentsAndPlacesAndColoursTheDot)
{
    EXPECT_EQ (UI::formatCents (3.2), "+3.2 cents");
    EXPECT_EQ (UI::formatCents (-12.0), "-12.0 cents");
    EXPECT_EQ (UI::formatCents (0.0), "0.0 cents");

    // The meter runs from -50 to +50 cents and values beyond it stick to the ends: -25 lies at
    // (-25 + 50) / 100 = 0.25.
    EXPECT_EQ (UI::centsToProportion (-70.0), 0.0f);
    EXPECT_EQ (UI::centsToProportion (70.0), 1.0f);
    EXPECT_EQ (UI::centsToProportion (0.0), 0.5f);
    EXPECT_EQ (UI::centsToProportion (-25.0), 0.25f);

    for (bool light : { false, true })
    {
        const auto palette = Karvo::Tuner::makePalette (light);
        Processor::Result result;
        result.hasPitch = true;
        // Eight cents either way is the last value with the accent colour; -8.1 is already out of
        // tune. The inTune flag outranks the distance, as the last check still has -8.1 cents.
        result.cents = 8.0;
        EXPECT_EQ (UI::getDotColourFor (result, light), palette[Karvo::Tuner::accentColour]);
        result.cents = -8.1;
        EXPECT_EQ (UI::getDotColourFor (result, light), palette[Karvo::Tuner::outOfTuneColour]);
        result.inTune = true;
        EXPECT_EQ (UI::getDotColourFor (result, light), palette[Karvo::Tuner::inTuneColour]);
    }
}

TEST_F (TunerPanelTest, aNarrowPanelGivesTheNoteNoRoom)
{
    UI panel (detector);
    panel.setSize (373, 170);
    EXPECT_EQ (panel.getNoteColumnWidth(), 0.0f);
    EXPECT_EQ (panel.getNoteText(), "--");
    EXPECT_EQ (panel.getCentsText(), "Play one string");
    panel.setSize (640, 190);
    EXPECT_EQ (panel.getNoteColumnWidth(), 133.0f);
    EXPECT_EQ (panel.getTextRowOffset(), 26.0f) << "\"Play one string\" would run under the header: it moves below it";
    // The meter takes the width less 24 on each side, 640 - 48 = 592. Its top follows the text row
    // offset: 74 + 26 = 100 here, and 74 in the wide panel below, where the offset is 0.
    EXPECT_EQ (panel.getMeterArea(), juce::Rectangle<float> (24.0f, 100.0f, 592.0f, 66.0f));

    // The header row, right-aligned from the close button.
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (596, 14, 26, 26));
    // Each item is placed from its right-hand neighbour: 596 - 8 - 58 = 530 for the reference, 530
    // - 96 = 434 for the caption and 434 - 10 - 120 = 304 for the switch.
    EXPECT_EQ (panel.referenceLabel.getBounds(), juce::Rectangle<int> (530, 14, 58, 26));
    EXPECT_EQ (panel.captionLabel.getBounds(), juce::Rectangle<int> (434, 14, 96, 26));
    EXPECT_EQ (panel.autoMuteToggle.getBounds(), juce::Rectangle<int> (304, 14, 120, 26));

    panel.setSize (1000, 190);
    EXPECT_EQ (panel.getTextRowOffset(), 0.0f) << "a wide panel keeps the texts beside the header";
    EXPECT_EQ (panel.getMeterArea(), juce::Rectangle<float> (24.0f, 74.0f, 952.0f, 66.0f));
}

TEST_F (TunerPanelTest, theAutoMuteSwitchReportsEveryClick)
{
    UI panel (detector);
    std::vector<bool> reports;
    panel.onAutoMuteChanged = [&] (bool on) { reports.push_back (on); };

    // triggerClick delivers the click through the message queue, so the report arrives only once
    // messages are pumped.
    panel.autoMuteToggle.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return reports.size() == 1; }));
    EXPECT_TRUE (reports[0]);
    EXPECT_TRUE (panel.getAutoMute());

    panel.setAutoMute (true);
    EXPECT_EQ (reports.size(), 1u) << "setting the same value does nothing";
    panel.setAutoMute (false);
    EXPECT_FALSE (panel.autoMuteToggle.getToggleState());
    EXPECT_EQ (reports.size(), 1u) << "the editor's own setting reports nothing";

    // A click whose state did not change is still reported.
    panel.autoMuteToggle.setClickingTogglesState (false);
    panel.autoMuteToggle.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return reports.size() == 2; }));
    // setAutoMute (false) left the switch off and this click could not toggle it, so the report
    // carries false.
    EXPECT_FALSE (reports[1]);

    int closes = 0;
    panel.onCloseRequested = [&] { ++closes; };
    panel.closeButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return closes == 1; }));
}

TEST_F (TunerPanelTest, fedToneShowsTheNoteCentsAndInTuneStateTheDetectorPublishes)
{
    detector.prepare (48000.0, 480);
    detector.setActive (true);
    UI panel (detector);
    uitest::TestWindow window (panel, 700, 220);
    panel.setBounds (0, 0, 640, 190);

    struct Case
    {
        int midiNote;
        double cents;
        const char* note;
    };
    // 12 and -20 cents lie beyond the 8 cent accent range and must colour the dot as out of tune;
    // 0 cents must reach the in-tune colour.
    for (const auto& c : { Case { 57, 12.0, "A3" }, Case { 42, -20.0, "F#2" }, Case { 64, 0.0, "E4" } })
    {
        SCOPED_TRACE (c.note);
        tunertest::ToneFeeder feeder ([&] (const double* samples, int n) { detector.pushInput (samples, n); }, 48000.0,
                                       tunertest::frequencyOf (c.midiNote, c.cents));
        feeder.start();
        // Matching the note and the cents to within 1 keeps a result left from the previous tone
        // from passing. The centred tone also waits for inTune, which the detector sets only after
        // the pitch has been stable for a while.
        const bool shown = pumpUntil (
            [&]
            {
                const auto& latest = panel.getLatest();
                return latest.hasPitch && latest.stable && panel.getNoteText() == c.note && std::abs (latest.cents - c.cents) < 1.0
                       && (c.cents != 0.0 || latest.inTune);
            },
            20000);
        feeder.stop();
        ASSERT_TRUE (shown) << panel.getNoteText() << " " << panel.getCentsText();

        const auto published = detector.getLatestResult();
        // The cents text is compared with the panel's own copy of the result, because the detector
        // may have published slightly different cents since the last refresh. Only the note name
        // is compared across the two.
        EXPECT_EQ (panel.getCentsText(), UI::formatCents (panel.getLatest().cents));
        EXPECT_EQ (panel.getLatest().noteName, published.noteName);
        if (c.cents == 0.0)
            EXPECT_EQ (panel.getDotColour(), Karvo::Tuner::makePalette (false)[Karvo::Tuner::inTuneColour]);
        else
            EXPECT_EQ (panel.getDotColour(), Karvo::Tuner::makePalette (false)[Karvo::Tuner::outOfTuneColour]);
    }
    detector.setActive (false);
    detector.stop();
}

// Searches depth first and returns the first match, or an invalid tree if there is none, so the
// test does not depend on how deep the tuner node sits in the saved state.
juce::ValueTree findTunerNode (const juce::ValueTree& tree)
{
    if (tree.hasType (Processor::stateType))
        return tree;
    for (const auto& child : tree)
        if (auto found = findTunerNode (child); found.isValid())
            return found;
    return {};
}

TEST_F (TunerPanelTest, onTheProcessorItShowsTheOneDetectorBothRigsFeedAndItsReferenceIsSaved)
{
    PluginProcessor processor;
    EXPECT_EQ (&processor.getRig (0).getTuner(), &processor.getTuner());
    EXPECT_EQ (&processor.getRig (1).getTuner(), &processor.getTuner()) << "a swap to the other rig keeps the panel's detector";

    processor.prepareToPlay (48000.0, 480);
    UI panel (processor.getTuner());
    uitest::TestWindow window (panel, 700, 220);
    panel.setBounds (0, 0, 640, 190);
    processor.getTuner().setActive (true);

    // The host's audio thread plays a tone through the processor.
    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
        tunertest::ToneGenerator tone (48000.0, tunertest::frequencyOf (45, 0.0), tunertest::Waveform::guitar);
        // The tone goes into channel 0 only. processBlock works in place, so the block is cleared
        // each time to remove the previous output from the other channels.
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), 480);
        juce::MidiBuffer midi;
        while (playing.load())
        {
            block.clear();
            for (int i = 0; i < 480; ++i)
                block.setSample (0, i, (float) (0.3 * tone.next()));
            processor.processBlock (block, midi);
            // A block holds 480 / 48000 = 10 ms of sound but is sent after a pause of about 5 ms,
            // so the tone can arrive faster than real time.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    const bool shown = pumpUntil ([&] { return panel.getNoteText() == "A2"; }, 20000);
    // The thread uses locals of this test by reference and must be joined before they go. Joining
    // ahead of the ASSERT lines matters because those return early, and destroying a joinable
    // std::thread terminates the program.
    playing.store (false);
    audio.join();
    EXPECT_TRUE (shown) << panel.getNoteText();

    panel.applyTypedReference ("455");
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto node = findTunerNode (juce::ValueTree::fromXml (*xml));
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ ((double) node.getProperty (Processor::referenceProperty), 450.0) << "limited to 450 and saved";

    processor.getTuner().setActive (false);
    processor.releaseResources();
}

} // namespace
} // namespace tunertest
