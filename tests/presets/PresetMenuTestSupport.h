/*
 * Lets a test play the user: hooks installed by the fixture catch questions, warnings, file
 * dialogs and folder requests, and the test answers when it chooses. Questions and dialogs wait in
 * queues with their callbacks until a helper pumps the message loop, takes the oldest entry and
 * runs its callback. Warnings, opened folders and listener events are only logged as text for
 * comparison. The processor and makePreset write the same tree shape, so files made here can be
 * restored into it.
 */
#pragma once

// What the preset bar's tests share: JUCE's GUI on the test's thread, a preset folder of
// their own, the questions, warnings, dialogs and folder opener answered by the test, and
// a small processor whose state is one value tree with its parameter values.

#include "tests/loader/MessageLoopTest.h"
#include "hosting/ParameterHost.h"

#include "presets/PresetDialogs.h"
#include "presets/Presets.h"
#include "presets/PresetFileFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace presetstest
{

inline const juce::String ext (".pelorinpreset");

// The rig's parameters and two of its own; its state is a "TestState" tree holding the
// plain values of those two.
class StateProcessor : public hosting::ParameterHost
{
public:
    StateProcessor()
    {
        // addParameter takes ownership, so the raw pointers stay valid as long as the processor.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID ("gain", 1), "Gain", 0.0f, 10.0f, 5.0f));
        addParameter (tone = new juce::AudioParameterFloat (juce::ParameterID ("tone", 1), "Tone", 0.0f, 10.0f, 5.0f));
    }

    void getStateInformation (juce::MemoryBlock& block) override
    {
        // Leaves the block as the caller passed it, so a test can try a processor that yields no
        // state.
        if (giveNoState)
            return;

        juce::ValueTree state ("TestState");
        state.setProperty ("gain", gain->get(), nullptr).setProperty ("tone", tone->get(), nullptr);
        block = BrixPresetMenu::PresetFileFormat::streamDataOf (state);
    }

    // A property missing from the tree keeps the parameter's current value, and unreadable data
    // gives an invalid tree, which keeps both. The call is recorded either way, so restored counts
    // those attempts too. Assigning a new value notifies the host without a change gesture, unlike
    // turn.
    void setStateInformation (const void* data, int size) override
    {
        const auto state = juce::ValueTree::readFromData (data, (size_t) size);
        restored.push_back (state);
        *gain = (float) state.getProperty ("gain", gain->get());
        *tone = (float) state.getProperty ("tone", tone->get());
    }

    // A user's knob turn: one change gesture.
    void turn (juce::AudioParameterFloat& parameter, float value)
    {
        parameter.beginChangeGesture();
        // The host's side works in 0 to 1: with the range 0 to 10, a value of 7.5 is sent as 0.75.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        parameter.endChangeGesture();
    }

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* tone = nullptr;
    std::vector<juce::ValueTree> restored;
    bool giveNoState = false;
};

class PresetMenuTest : public loadertest::MessageLoopTest
{
protected:
    struct AskedQuestion
    {
        BrixPresetMenu::PresetDialogs::Question question;
        std::function<void (int)> answer;
    };

    struct Dialog
    {
        BrixPresetMenu::PresetDialogs::FileRequest request;
        std::function<void (const juce::File&)> complete;
    };

    PresetMenuTest()
    {
        folder.createDirectory();
        namespace Dialogs = BrixPresetMenu::PresetDialogs;
        Dialogs::setQuestionHookForTesting ([this] (const Dialogs::Question& q, std::function<void (int)> answer) {
            questions.push_back ({ q, std::move (answer) });
        });
        Dialogs::setWarningHookForTesting ([this] (const juce::String& title, const juce::String& message, juce::Component*) {
            warnings.add (title + ": " + message);
        });
        Dialogs::setFileHookForTesting ([this] (const Dialogs::FileRequest& r, std::function<void (const juce::File&)> complete) {
            dialogs.push_back ({ r, std::move (complete) });
        });
        Dialogs::setFolderHookForTesting ([this] (const juce::File& f) { openedFolders.add (f.getFullPathName()); });
    }

    ~PresetMenuTest() override
    {
        namespace Dialogs = BrixPresetMenu::PresetDialogs;
        // The hooks capture this, so they must be cleared here; a later call would otherwise write
        // into destroyed queues.
        Dialogs::setQuestionHookForTesting ({});
        Dialogs::setWarningHookForTesting ({});
        Dialogs::setFileHookForTesting ({});
        Dialogs::setFolderHookForTesting ({});
        folder.deleteRecursively();
    }

    // A preset file holding these parameter values.
    juce::File makePreset (const juce::String& relativePath, float gain = 1.0f, float tone = 2.0f)
    {
        const auto file = folder.getChildFile (relativePath);
        juce::ValueTree state ("TestState");
        state.setProperty ("gain", gain, nullptr).setProperty ("tone", tone, nullptr);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a file.
        EXPECT_TRUE (BrixPresetMenu::PresetFileFormat::writePresetTree (file, state));
        return file;
    }

    // The next question, answered with `answer`.
    void answerQuestion (const juce::String& expectedTitle, int answer)
    {
        // The question may arrive later through the message loop. On a timeout ASSERT leaves the
        // helper before front() would read an empty queue; the calling test itself goes on.
        ASSERT_TRUE (pumpUntil ([this] { return ! questions.empty(); })) << "no question " << expectedTitle;
        // Taken off the queue before the callback runs, so that a question raised by the answer is
        // not mixed up with this one.
        auto asked = std::move (questions.front());
        questions.pop_front();
        EXPECT_EQ (asked.question.title, expectedTitle);
        asked.answer (answer);
    }

    // The next file dialog, completed with `chosen` (no file cancels).
    void completeDialog (const juce::String& expectedTitle, const juce::File& chosen)
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.empty(); })) << "no dialog " << expectedTitle;
        auto dialog = std::move (dialogs.front());
        dialogs.pop_front();
        EXPECT_EQ (dialog.request.title, expectedTitle);
        EXPECT_EQ (dialog.request.pattern, "*" + ext);
        dialog.complete (chosen);
    }

    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Presets", {}) };
    std::deque<AskedQuestion> questions;
    std::deque<Dialog> dialogs;
    juce::StringArray warnings;
    juce::StringArray openedFolders;
};

// Records what the bar tells its listeners.
struct RecordingListener : BrixPresetMenu::Presets::Listener
{
    void presetModifiedChanged (bool modified) override { events.add (modified ? "modified" : "unmodified"); }
    void presetLoaded (const juce::File& file) override { events.add ("loaded " + file.getFileNameWithoutExtension()); }
    void presetNameChanged (const juce::String& name) override { events.add ("name " + name); }
    // Answers true and drops the completion without calling it; the log holds "requested Lead", or
    // "requested Lead now" when immediately is set.
    bool presetLoadRequested (const juce::File& file, bool immediately, BrixPresetMenu::Presets::Completion) override
    {
        events.add ("requested " + file.getFileNameWithoutExtension() + (immediately ? " now" : ""));
        return true;
    }

    juce::StringArray events;
};

} // namespace presetstest
