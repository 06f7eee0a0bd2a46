#pragma once

// Everything through which the preset menu talks to the user or the desktop: questions
// and warnings (asynchronous alert windows with the warning icon), the native load and
// save dialogs, and opening the preset folder in the file manager. Each goes through a
// hook that tests replace, so the menu runs under a virtual display with nobody there to
// answer; an empty hook brings the real window back.
//
// The real folder opener starts "xdg-open" with the folder's path as its own argument
// and no shell in between (JUCE's revealToUser builds a shell command line, which a
// folder name could break out of).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace BrixPresetMenu::PresetDialogs
{

// A question with two or three answers. The answer follows JUCE's alert windows: with
// two buttons 1 is the first and 0 the second; with three, 1, 2 and 0 in button order.
struct Question
{
    juce::String title, message;
    juce::StringArray buttons;
    juce::Component* associatedComponent = nullptr;
};

// A load or save dialog. The result is the chosen file, or no file when cancelled.
struct FileRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String pattern;
    bool saving = false;
    bool folders = false; // an open dialog that chooses a folder
};

using QuestionHook = std::function<void (const Question&, std::function<void (int answer)>)>;
using WarningHook = std::function<void (const juce::String& title, const juce::String& message, juce::Component* associated)>;
using FileHook = std::function<void (const FileRequest&, std::function<void (const juce::File& chosen)>)>;
using FolderHook = std::function<void (const juce::File& folder)>;

// [message thread] Asks asynchronously; `onAnswer` runs on the message thread (the
// caller guards what it touches).
void ask (const Question& question, std::function<void (int)> onAnswer);

// [message thread] An asynchronous warning box with the button "OK".
void warn (const juce::String& title, const juce::String& message, juce::Component* associated);

// [message thread] Opens the dialog; a real one is kept in `holder`, replacing the
// previous one, until it completes.
void chooseFile (std::unique_ptr<juce::FileChooser>& holder, const FileRequest& request,
                 std::function<void (const juce::File&)> onResult);

// [message thread] Shows `folder` in the desktop's file manager.
void openFolder (const juce::File& folder);

// [any thread] The program and arguments the real opener starts: "xdg-open" and the path.
juce::StringArray fileManagerArguments (const juce::File& folder);

// [message thread] Replace the real windows and the opener; an empty hook restores one.
void setQuestionHookForTesting (QuestionHook hook);
void setWarningHookForTesting (WarningHook hook);
void setFileHookForTesting (FileHook hook);
void setFolderHookForTesting (FolderHook hook);

} // namespace BrixPresetMenu::PresetDialogs
