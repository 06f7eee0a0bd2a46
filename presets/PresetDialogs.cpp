/*
 * Sends each request for a dialog or the file manager either to an installed hook or to the real
 * window. Where a hook is set, it takes over the whole request, including the duty to call back
 * with the answer. The real dialogs return at once and deliver their result later, so callbacks
 * are copied into them.
 */
#include "presets/PresetDialogs.h"

#include "service/SystemWebBrowser.h"

namespace BrixPresetMenu::PresetDialogs
{
namespace
{

struct Hooks
{
    QuestionHook question;
    WarningHook warning;
    FileHook file;
    FolderHook folder;
};

Hooks& hooks()
{
    // One set of hooks serves the whole process; it is created on first use, so it does not depend
    // on the order in which statics are set up.
    static Hooks installed;
    return installed;
}

} // namespace

juce::StringArray fileManagerArguments (const juce::File& folder)
{
    return { "xdg-open", folder.getFullPathName() };
}

void ask (const Question& question, std::function<void (int)> onAnswer)
{
    if (hooks().question)
    {
        hooks().question (question, std::move (onAnswer));
        return;
    }

    // JUCE takes ownership of this object and deletes it after the answer, so it is not freed
    // here.
    auto* callback = juce::ModalCallbackFunction::create ([onAnswer] (int answer) { onAnswer (answer); });
    const auto& b = question.buttons;

    // The real boxes need at least two labels; a missing one would read as an empty string.
    if (b.size() >= 3)
        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::WarningIcon, question.title, question.message,
                                               b[0], b[1], b[2], question.associatedComponent, callback);
    else
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, question.title, question.message,
                                            b[0], b[1], question.associatedComponent, callback);
}

void warn (const juce::String& title, const juce::String& message, juce::Component* associated)
{
    if (hooks().warning)
    {
        hooks().warning (title, message, associated);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", associated);
}

void chooseFile (std::unique_ptr<juce::FileChooser>& holder, const FileRequest& request,
                 std::function<void (const juce::File&)> onResult)
{
    if (hooks().file)
    {
        hooks().file (request, std::move (onResult));
        return;
    }

    // The chooser has to outlive this function, because destroying it ends its dialog. The first
    // flag asks for the native dialog.
    holder = std::make_unique<juce::FileChooser> (request.title, request.initialLocation, request.pattern, true, false, nullptr);
    int flags = request.saving
                    ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting
                    : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::filenameBoxIsReadOnly;
    // Choosing a folder replaces the flags set above, so `folders` wins when `saving` is set as
    // well.
    if (request.folders)
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    holder->launchAsync (flags, [onResult] (const juce::FileChooser& chooser) { onResult (chooser.getResult()); });
}

void openFolder (const juce::File& folder)
{
    if (hooks().folder)
        hooks().folder (folder);
    else
        Karvo::Pelorin::Tone3000::startDesktopOpener (fileManagerArguments (folder));
}

// A hook stays in place for all later calls, so a test that sets one has to put an empty one back.
void setQuestionHookForTesting (QuestionHook hook) { hooks().question = std::move (hook); }
void setWarningHookForTesting (WarningHook hook) { hooks().warning = std::move (hook); }
void setFileHookForTesting (FileHook hook) { hooks().file = std::move (hook); }
void setFolderHookForTesting (FolderHook hook) { hooks().folder = std::move (hook); }

} // namespace BrixPresetMenu::PresetDialogs
