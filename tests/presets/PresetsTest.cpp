// The preset bar: the name it shows, the modified mark (only inside gestures, also from
// another thread), the load and save flows with their questions and dialogs, failed
// saves, the list's index steps and the Manage button.

#include "PresetMenuTestSupport.h"

#include "presets/PresetNameFont.h"
#include "realtime/RealtimeGuard.h"
#include "presets/Presets.h"

#include <thread>

namespace presetstest
{
namespace
{

using BrixPresetMenu::Presets;

// The processor is a member and the bars are locals of the tests, so a bar is gone before the
// processor it was made with.
class PresetBar : public PresetMenuTest
{
protected:
    // The settings go to the constructor, so they are filled in first. The bar gets a size but no
    // window.
    std::unique_ptr<Presets> makeBar (bool keepXml = false)
    {
        BrixPresetMenu::Config config;
        config.presetFolder = folder.getFullPathName();
        config.keepXmlPresetFiles = keepXml;
        auto bar = std::make_unique<Presets> (processor, "Korvel", "Pelorin", config);
        bar->setBounds (0, 0, 360, 30);
        return bar;
    }

    // Loads at once and waits for the posted repaint and name refresh.
    void loadNow (Presets& bar, const juce::File& file)
    {
        // Stays false both when the load fails and when the callback is never called. The callback
        // writes to this local and is checked right after the call, so an immediate load has to
        // report before it returns.
        bool done = false;
        bar.processLoadCurrentStateFromPreset (file, true, [&] (bool ok, juce::File) { done = ok; });
        EXPECT_TRUE (done);
        settle();
    }

    StateProcessor processor;
};

TEST_F (PresetBar, theNameFollowsLoadsChangesAndSaves)
{
    const auto clean = makePreset ("Clean" + ext, 1.0f, 2.0f);
    auto bar = makeBar();
    EXPECT_EQ (bar->getDisplayedPresetName(), "PRESETS");

    loadNow (*bar, clean);
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean");
    EXPECT_FLOAT_EQ (processor.gain->get(), 1.0f);

    // The star is checked after settle(), because the mark and the name are updated later on the
    // message thread.
    processor.turn (*processor.gain, 7.0f);
    settle();
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean*");

    // Writing to the current preset's own file clears the mark. The value read back below is 7 and
    // not the loaded 1, so the live state was written.
    ASSERT_TRUE (bar->writePresetFile (clean));
    settle();
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean");
    EXPECT_FALSE (bar->getCurrentPresetWasModified());
    EXPECT_FLOAT_EQ ((float) BrixPresetMenu::PresetFileFormat::readPresetTree (clean).getProperty ("gain"), 7.0f);
}

TEST_F (PresetBar, onlyChangesInsideAGestureMarkThePresetModified)
{
    const auto clean = makePreset ("Clean" + ext);
    auto bar = makeBar();
    loadNow (*bar, clean);

    // Host automation and state restores come without a gesture.
    processor.gain->setValueNotifyingHost (0.9f);
    // The processor's own state restore, with no data. Waiting before the check gives a wrongly
    // posted mark the time to show.
    processor.setStateInformation (nullptr, 0);
    settle();
    EXPECT_FALSE (bar->getCurrentPresetWasModified());

    // From another thread (the audio thread, say) the change reaches the message thread
    // through the polled trigger.
    std::thread audio ([&] { processor.turn (*processor.tone, 9.0f); });
    // The change is complete here, yet the mark is still off: this thread is the message thread
    // and has not run its loop since. A mark set directly from the other thread would fail the
    // next line.
    audio.join();
    EXPECT_FALSE (bar->getCurrentPresetWasModified());
    EXPECT_TRUE (pumpUntil ([&] { return bar->getCurrentPresetWasModified(); }));
}

TEST_F (PresetBar, aNotificationOnTheAudioThreadNeitherAllocatesNorLocks)
{
    const auto clean = makePreset ("Clean" + ext);
    auto bar = makeBar();
    loadNow (*bar, clean);
    // Declared outside the thread, because the guard and its counts end with the lambda.
    realtime::Violations violations;

    std::thread audio ([&] {
        const realtime::RealtimeGuard guard;
        // The listener methods are called directly, so the guard covers the bar's work and not the
        // processor's way of notifying. The change sits between begin and end because one outside
        // a gesture does not count.
        bar->audioProcessorParameterChangeGestureBegin (&processor, 0);
        bar->audioProcessorParameterChanged (&processor, 0, 0.25f);
        bar->audioProcessorParameterChangeGestureEnd (&processor, 0);
        violations = guard.violations();
    });
    audio.join();

    EXPECT_TRUE (violations.none()) << violations.allocations << " allocations, " << violations.locks << " locks";
    // Shows that the notification had its effect; a callback that did nothing would pass the check
    // above.
    EXPECT_TRUE (pumpUntil ([&] { return bar->getCurrentPresetWasModified(); }));
}

TEST_F (PresetBar, aDeletedPresetIsNeverMarkedAndTheFieldFallsBackToPresets)
{
    const auto clean = makePreset ("Clean" + ext);
    auto bar = makeBar();
    loadNow (*bar, clean);
    clean.deleteFile();

    // The same kind of change gave "Clean*" while the file existed. With the file gone there is no
    // preset to call modified.
    processor.turn (*processor.gain, 3.0f);
    settle();
    EXPECT_FALSE (bar->getCurrentPresetWasModified());
    bar->refreshPresetName();
    EXPECT_EQ (bar->getDisplayedPresetName(), "PRESETS");
}

TEST_F (PresetBar, loadingOverUnsavedChangesAsksFirst)
{
    const auto clean = makePreset ("Clean" + ext, 1.0f);
    const auto lead = makePreset ("Lead" + ext, 8.0f);
    auto bar = makeBar();
    loadNow (*bar, clean);
    processor.turn (*processor.gain, 4.0f);
    settle();

    // The first callback counts any call, successful or not, so 0 means that "No" leaves the
    // caller without an answer. The second counts successes only.
    int calls = 0;
    bar->processLoadCurrentStateFromPreset (lead, false, [&] (bool, juce::File) { ++calls; });
    answerQuestion ("Load Preset?", 0); // "No"
    settle();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean*");
    EXPECT_FLOAT_EQ (processor.gain->get(), 4.0f);

    bar->processLoadCurrentStateFromPreset (lead, false, [&] (bool ok, juce::File) { calls += ok ? 1 : 0; });
    answerQuestion ("Load Preset?", 1); // "Yes"
    settle();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (bar->getDisplayedPresetName(), "Lead");
    EXPECT_FLOAT_EQ (processor.gain->get(), 8.0f);

    // Immediately never asks, modified or not.
    processor.turn (*processor.gain, 5.0f);
    // Lets the mark appear first, so that the load below really goes over unsaved changes.
    settle();
    loadNow (*bar, clean);
    EXPECT_TRUE (questions.empty());
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean");
}

TEST_F (PresetBar, aFileThatIsNoPresetFailsAndChangesNothing)
{
    const auto clean = makePreset ("Clean" + ext);
    const auto broken = folder.getChildFile ("Broken" + ext);
    broken.replaceWithText ("not a preset at all");

    // Presets cut short, as a sync tool rewriting one in place leaves them: before the
    // last byte (its child count) and inside its last value.
    juce::MemoryBlock whole;
    // The cut sizes below are taken from this data, so the test cannot go on without it.
    ASSERT_TRUE (clean.loadFileAsData (whole));
    const auto cutAt = [&] (const juce::String& name, size_t size) {
        const auto file = folder.getChildFile (name + ext);
        file.replaceWithData (whole.getData(), size);
        return file;
    };
    // One byte short: all the values are there and only the end is missing, so a reader that stops
    // once it has the values would accept it.
    const auto cutBeforeTheEnd = cutAt ("Cut Before The End", whole.getSize() - 1);
    // Four bytes short: the child count and three bytes of the last value are gone.
    const auto cutInAValue = cutAt ("Cut In A Value", whole.getSize() - 4);

    auto bar = makeBar();
    loadNow (*bar, clean);
    // Counted after the good load, so that any further restore in the loop shows as a difference.
    const auto restores = processor.restored.size();

    for (const auto& file : { broken, folder.getChildFile ("Missing" + ext), cutBeforeTheEnd, cutInAValue })
    {
        // Both start with values a failure must overwrite, so a callback that is never called
        // fails the checks too.
        bool reported = true;
        juce::File given ("/x");
        bar->processLoadCurrentStateFromPreset (file, true, [&] (bool ok, juce::File f) { reported = ok; given = f; });
        EXPECT_FALSE (reported) << file.getFileName();
        EXPECT_EQ (given, juce::File());
        EXPECT_EQ (bar->getCurrentPresetFile(), clean);
        // The file must be read and found whole before the processor gets anything; a check made
        // after the restore would already have changed the sound.
        EXPECT_EQ (processor.restored.size(), restores) << "the state of " << file.getFileName() << " was applied";
    }
}

TEST_F (PresetBar, anXmlPresetIsRewrittenInBinaryUnlessXmlIsKept)
{
    for (const bool keep : { false, true })
    {
        SCOPED_TRACE (keep ? "kept" : "rewritten");
        const auto file = folder.getChildFile (juce::String (keep ? "Kept" : "Rewritten") + ext);
        file.replaceWithText ("<TestState gain=\"3.0\" tone=\"4.0\"/>");
        auto bar = makeBar (keep);
        loadNow (*bar, file);
        EXPECT_FLOAT_EQ (processor.gain->get(), 3.0f);
        // An XML file starts with "<" and a binary one does not, so the comparison expects true
        // when XML is kept and false when it is rewritten. The next line reads either form with
        // the same function.
        EXPECT_EQ (file.loadFileAsString().startsWith ("<"), keep);
        EXPECT_TRUE (BrixPresetMenu::PresetFileFormat::readPresetTree (file).isValid());
    }
}

TEST_F (PresetBar, saveAsksOrOpensTheDialogAsThePresetStateSays)
{
    auto bar = makeBar();
    // Declared after the bar and so destroyed before it, which is why it is removed by hand at the
    // end.
    RecordingListener listener;
    bar->addListener (&listener);

    // No current preset: the dialog; a name without the extension gets it, and the saved
    // file is loaded again at once.
    bar->saveClicked();
    completeDialog ("Save Preset", folder.getChildFile ("Mine"));
    const auto mine = folder.getChildFile ("Mine" + ext);
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_EQ (bar->getCurrentPresetFile(), mine);
    EXPECT_TRUE (listener.events.contains ("requested Mine now"));
    EXPECT_TRUE (listener.events.contains ("loaded Mine"));
    EXPECT_EQ (bar->getPresetFiles(), juce::StringArray (mine.getFullPathName()));

    // With one: the overwrite question. "Yes" overwrites it.
    processor.turn (*processor.gain, 9.0f);
    // Answers to this question: 1 is "Yes", 2 is "New Preset" and 0 is "Cancel".
    bar->saveClicked();
    answerQuestion ("Overwrite Preset?", 1);
    EXPECT_FLOAT_EQ ((float) BrixPresetMenu::PresetFileFormat::readPresetTree (mine).getProperty ("gain"), 9.0f);

    // "New Preset" opens the dialog; cancelling it reports false to a callback.
    bar->saveClicked();
    answerQuestion ("Overwrite Preset?", 2);
    completeDialog ("Save Preset", juce::File());
    bool reported = true;
    // An empty file means that no target is chosen yet, so this opens the dialog without the
    // overwrite question.
    bar->saveCurrentStateAsPreset (juce::File(), [&] (bool ok, juce::File) { reported = ok; });
    completeDialog ("Save Preset", juce::File());
    EXPECT_FALSE (reported);

    // "Cancel" does nothing.
    processor.turn (*processor.gain, 2.0f);
    bar->saveClicked();
    answerQuestion ("Overwrite Preset?", 0);
    // Still the 9 of the confirmed overwrite, not the 2 the processor holds now.
    EXPECT_FLOAT_EQ ((float) BrixPresetMenu::PresetFileFormat::readPresetTree (mine).getProperty ("gain"), 9.0f);
    bar->removeListener (&listener);
}

TEST_F (PresetBar, yesOverwritesOnlyAFileThatStillReadsAsAPresetAndOtherwiseSaysSo)
{
    const auto clean = makePreset ("Clean" + ext);
    auto bar = makeBar();
    loadNow (*bar, clean);

    bar->saveClicked();
    // The file changes while the question is open, so a check made when Save was clicked comes too
    // early. It has to be read again after "Yes".
    clean.replaceWithText ("someone else's notes");
    warnings.clear();
    answerQuestion ("Overwrite Preset?", 1);
    EXPECT_EQ (clean.loadFileAsString(), "someone else's notes");
    // The user is told, with the alert a failed write shows.
    EXPECT_EQ (warnings, juce::StringArray ("Preset Not Saved: The preset could not be saved to \"" + clean.getFullPathName()
                                            + "\". The previous file is unchanged."));
}

TEST_F (PresetBar, aFailedSaveIsReportedAndSkipsTheReloadAndTheMarkClearing)
{
    const auto clean = makePreset ("Clean" + ext, 1.0f);
    auto bar = makeBar();
    RecordingListener listener;
    loadNow (*bar, clean);
    processor.turn (*processor.gain, 6.0f);
    settle();
    bar->addListener (&listener);
    // Drops what was recorded so far, so that a "loaded Clean" found below could come only from
    // the saves that fail.
    listener.events.clear();

    // The owner gives no state; then the target's parent cannot be created.
    processor.giveNoState = true;
    bool reported = true;
    bar->saveCurrentStateAsPreset (clean, [&] (bool ok, juce::File) { reported = ok; });
    EXPECT_FALSE (reported);
    processor.giveNoState = false;

    reported = true;
    // "Clean" is a file, so nothing can be created inside it, and the save fails at the disk and
    // not for want of a state.
    bar->saveCurrentStateAsPreset (clean.getChildFile ("Inside"), [&] (bool ok, juce::File) { reported = ok; });
    EXPECT_FALSE (reported);

    settle();
    // A failed save has to end the saving state as well, not just a successful one.
    EXPECT_FALSE (bar->isSaving());
    EXPECT_TRUE (bar->getCurrentPresetWasModified());
    EXPECT_EQ (bar->getDisplayedPresetName(), "Clean*");
    EXPECT_FALSE (listener.events.contains ("loaded Clean"));
    // The file keeps the 1 it was made with while the processor holds 6.
    EXPECT_FLOAT_EQ ((float) BrixPresetMenu::PresetFileFormat::readPresetTree (clean).getProperty ("gain"), 1.0f);
    // One alert for each of the two failed saves.
    ASSERT_EQ (warnings.size(), 2);
    EXPECT_TRUE (warnings[0].startsWith ("Preset Not Saved: "));
    bar->removeListener (&listener);
}

// The longest name a user can type: with the extension it takes the folder's whole limit.
TEST_F (PresetBar, aNameAsLongAsTheFolderTakesIsSavedAndLoaded)
{
    auto bar = makeBar();
    // The limit is 255 bytes for the whole file name: with an extension of 5 bytes this makes 250
    // letters. A temporary file beside the target with a longer name would not fit, and the save
    // would fail.
    const auto typed = juce::String::repeatedString ("x", 255 - (int) ext.getNumBytesAsUTF8());
    bool reported = false;
    bar->saveCurrentStateAsPreset (folder.getChildFile (typed), [&] (bool ok, juce::File) { reported = ok; });

    EXPECT_TRUE (reported);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_EQ (bar->getCurrentPresetFile(), folder.getChildFile (typed + ext));
}

TEST_F (PresetBar, previousAndNextStepThroughTheSortedList)
{
    // Made in an order that is not the expected one: "c9" comes before "c10" as a number, and "B"
    // after "a" only when case is ignored.
    const auto a = makePreset ("a" + ext);
    const auto b = makePreset ("B" + ext);
    const auto c = makePreset ("c10" + ext);
    const auto d = makePreset ("c9" + ext);

    // Natural order, ignoring case.
    EXPECT_EQ (makeBar()->getPresetFiles(), (juce::StringArray { a.getFullPathName(), b.getFullPathName(), d.getFullPathName(),
                                                                 c.getFullPathName() }));

    // The list is a, B, c9, c10 at 0 to 3. With none loaded, or one that is not listed, stepping
    // starts from 0: next gives 1, "B", and previous wraps to 3, "c10". From 3, next wraps to 0,
    // "a".
    const struct { const char* name; juce::File current; bool next; const char* requested; } cases[] = {
        { "none loaded, next", {}, true, "requested B" },
        { "none loaded, previous", {}, false, "requested c10" },
        { "a preset that is not listed, next", makePreset ("../Outside" + ext), true, "requested B" },
        { "last loaded, next wraps", c, true, "requested a" },
        { "first loaded, previous wraps", a, false, "requested c10" },
        { "second loaded, previous", b, false, "requested a" },
    };

    for (const auto& row : cases)
    {
        auto bar = makeBar();
        RecordingListener listener;

        if (row.current != juce::File())
            loadNow (*bar, row.current);

        // Added after the load, so that the first event recorded is the request made by the step.
        bar->addListener (&listener);
        listener.events.clear();
        row.next ? bar->loadNextPreset() : bar->loadPreviousPreset();
        EXPECT_EQ (listener.events[0], row.requested) << row.name;
        bar->removeListener (&listener);
    }

    // This preset lies beside the preset folder and not in it, so it is deleted separately.
    folder.getSiblingFile ("Outside" + ext).deleteFile();
}

TEST_F (PresetBar, anEmptyListAsksForAFileWithTheLoadDialog)
{
    auto bar = makeBar();
    EXPECT_EQ (bar->getNumPresets(), 0);
    // Index 0 is given for an empty list too, so it does not prove that there is a preset; the
    // count has to be asked first.
    EXPECT_EQ (bar->getCurrentPresetIndex(), 0);

    bar->loadNextPreset();
    completeDialog ("Load Preset", juce::File());
    bar->loadPreviousPreset();
    // A file picked in the dialog is loaded although the bar's list was empty.
    const auto elsewhere = makePreset ("elsewhere/Picked" + ext, 6.0f);
    completeDialog ("Load Preset", elsewhere);
    EXPECT_EQ (bar->getCurrentPresetFile(), elsewhere);
    EXPECT_FLOAT_EQ (processor.gain->get(), 6.0f);
}

TEST_F (PresetBar, manageOpensThePresetFolderAndAMissingFolderIsCreated)
{
    // The bar is made with its folder gone and creates it, so Manage has something to open.
    folder.deleteRecursively();
    auto bar = makeBar();
    EXPECT_TRUE (folder.isDirectory());
    // The click is delivered through the message queue, hence the wait before the check.
    bar->getManageButton().triggerClick();
    settle();
    EXPECT_EQ (openedFolders, juce::StringArray (folder.getFullPathName()));

    // The real opener hands the path over as one argument, whatever characters it holds.
    const juce::File odd ("/tmp/a b;$(touch x)'\"");
    // The arguments are a list and not a command line, so the space, the quotes and "$(...)" stay
    // part of one path and no shell reads them.
    EXPECT_EQ (BrixPresetMenu::PresetDialogs::fileManagerArguments (odd), (juce::StringArray { "xdg-open", odd.getFullPathName() }));
}

TEST_F (PresetBar, aNameTooWideShrinksThenIsCutAndNoRoomEndsAtOnce)
{
    const auto font = BrixPresetMenu::PresetNameFont::get();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    const juce::String name ("A rather long preset name for a narrow bar");
    const float wide = font.getStringWidthFloat (name);

    // To fit 0.8 of the width, the height has to fall to about 14 * 0.8 = 11.2, which is between
    // the two bounds below.
    const auto shrunk = BrixPresetMenu::PresetNameFont::fitToWidth (font, name, wide * 0.8f);
    EXPECT_TRUE (shrunk.fits);
    EXPECT_LT (shrunk.font.getHeight(), 14.0f);
    EXPECT_GT (shrunk.font.getHeight(), 10.0f);

    // A fifth of the width would need a height of about 2.8. Shrinking stops at the minimum
    // instead, and the text still does not fit.
    const auto cut = BrixPresetMenu::PresetNameFont::fitToWidth (font, name, wide * 0.2f);
    EXPECT_FALSE (cut.fits);
    EXPECT_NEAR (cut.font.getHeight(), BrixPresetMenu::PresetNameFont::minimumHeight, 0.11f);

    // No height fits into no room, so shrinking has to end at the minimum and not run until the
    // text fits.
    for (const float limit : { 0.0f, -40.0f })
        EXPECT_FALSE (BrixPresetMenu::PresetNameFont::fitToWidth (font, name, limit).fits);

    // A bar narrower than its buttons paints without hanging.
    auto bar = makeBar();
    // At this width little or nothing is left for the name. There is no check after painting: the
    // test passes when the call returns.
    bar->setBounds (0, 0, 50, 30);
    juce::Image image (juce::Image::ARGB, 50, 30, true);
    juce::Graphics g (image);
    bar->paintEntireComponent (g, false);
}

} // namespace
} // namespace presetstest
