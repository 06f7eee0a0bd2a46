// Loading and saving presets: the questions before unsaved changes are discarded and
// before the loaded preset is overwritten, the load and save dialogs, and the file
// format's reading and writing around the owner's state.
//
// A save writes the whole file anew through a temporary file; when that fails (or the
// owner gives no state) the failure is reported to the callback and the user, the old
// preset stays, and neither the reload of the saved file nor the clearing of the
// modified mark happens.

#include "presets/Presets.h"

#include "presets/PresetBrowser.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"

namespace BrixPresetMenu
{

// Runs the load through one lambda, inline when `immediately` is set and otherwise posted to the
// message queue. The posted form may outlive this bar, so it holds a weak reference and copies of
// the arguments.
void Presets::processLoadCurrentStateFromPreset (juce::File file, bool immediately, Completion callback)
{
    auto run = [weak = juce::WeakReference<Presets> (this), file, immediately, callback]() mutable {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        // The question is asked only if there is an edited preset to lose. A missing file passes
        // this branch and opens the load dialog instead, which is how loadPresetAtIndex with an
        // index outside the list ends up there.
        if (file.exists() && ! immediately && self->currentPresetWasModified && self->currentPresetFile.existsAsFile())
        {
            PresetDialogs::ask ({ "Load Preset?", "Loading will discard any unsaved changes!", { "Yes", "No" }, self->alertParent() },
                                [weak, file, callback] (int answer) {
                                    if (auto* presets = weak.get(); presets != nullptr && answer == 1)
                                        presets->loadStateFromPresetFile (file, callback);
                                });
        }
        else if (file.exists() || immediately)
        {
            self->loadStateFromPresetFile (file, callback);
        }
        else
        {
            self->openLoadDialog (callback);
        }

        // The load above may have run a callback that deleted this bar, so the repaint goes
        // through the weak reference and not through `self`.
        juce::MessageManager::callAsync ([weak] {
            if (auto* presets = weak.get())
                presets->repaint();
        });
    };

    // writePresetFile passes true to have its reload run before the call returns.
    if (immediately)
        run();
    else
        juce::MessageManager::callAsync (std::move (run));
}

void Presets::openLoadDialog (Completion callback)
{
    // Edits to an existing preset make the dialog start at that file; otherwise it starts in the
    // preset folder.
    const auto location = currentPresetFile.exists() && currentPresetWasModified ? currentPresetFile : presetsFolder;
    PresetDialogs::chooseFile (loadChooser, { "Load Preset", location, "*" + presetFileExtension, false },
                               [weak = juce::WeakReference<Presets> (this), callback] (const juce::File& chosen) {
                                   auto* self = weak.get();

                                   if (self == nullptr)
                                       return;

                                   if (chosen != juce::File())
                                       self->loadStateFromPresetFile (chosen, callback);

                                   // The load runs foreign code (state restore, callback,
                                   // listeners), so the pointer is fetched anew before it is used.
                                   if ((self = weak.get()) != nullptr)
                                       self->repaint();
                               });
}

// Reads the file, hands its data to the owner, then updates the bar's own record of the current
// preset. A file that gives no valid tree leaves the owner's state and currentPresetFile untouched
// and reports false with an empty file.
void Presets::loadStateFromPresetFile (const juce::File& file, Completion callback)
{
    isLoadingPreset = true;
    bool readAsXml = false;
    auto tree = PresetFileFormat::readPresetTree (file, &readAsXml);

    if (! tree.isValid())
    {
        isLoadingPreset = false;

        if (callback)
            callback (false, juce::File());

        return;
    }

    PresetFileFormat::completeParameterLayout (tree, processor);
    const auto block = PresetFileFormat::streamDataOf (tree);
    // Taken before the owner gets the state, because restoring it may delete this bar; after that
    // not even isLoadingPreset may be touched.
    juce::WeakReference<Presets> weak (this);
    setStateFromPreset (block.getData(), block.getSize());

    if (weak.get() == nullptr)
        return;

    // The rewrite stores the owner's current state, not the tree read above, so it must come after
    // setStateFromPreset. Done earlier, it would put the former state into the file.
    if (readAsXml && ! keepXmlPresetFiles)
        saveCurrentStateAsPreset (file, {});

    // Set before the callback, so that it already finds the new current file and a cleared
    // modified mark.
    currentPresetFile = file;
    setCurrentPresetWasModified (false);

    if (callback)
        callback (true, file);

    if (weak.get() == nullptr)
        return;

    afterPresetChanged (file, false);
    // Cleared before the listeners run, so presetLoaded arrives with the loading phase over.
    isLoadingPreset = false;
    listeners.call ([&file] (Listener& l) { l.presetLoaded (file); });
    refreshPresetName();
}

// Posts the browser and layout update. After a load (false) the browser reveals whatever is
// current when the message runs, so two quick loads both reveal the later one. After a save (true)
// it reveals the given file, if that still exists.
void Presets::afterPresetChanged (const juce::File& file, bool revealOnlyExistingFile)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Presets> (this), file, revealOnlyExistingFile] {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        if (self->browser != nullptr && (! revealOnlyExistingFile || file.existsAsFile()))
            self->browser->revealFile (revealOnlyExistingFile ? file : self->currentPresetFile);

        if (auto* parent = self->getParentComponent())
        {
            parent->resized();
            self->repaint();
        }
    });
}

//==============================================================================
void Presets::saveClicked()
{
    // Nothing exists to overwrite, so no question is asked. An empty currentPresetFile leads on to
    // the save dialog, while a named file that has vanished is written again at its old path.
    if (currentPresetFile == juce::File() || ! currentPresetFile.exists() || currentPresetFile.isDirectory())
    {
        saveCurrentStateAsPreset (currentPresetFile, {});
        return;
    }

    // Answers count from 1 in button order: 1 overwrites, 2 saves under a new name, and any other
    // answer changes nothing.
    PresetDialogs::ask ({ "Overwrite Preset?", "Do you want to overwrite the currently selected preset?",
                          { "Yes", "New Preset", "Cancel" }, alertParent() },
                        [weak = juce::WeakReference<Presets> (this)] (int answer) {
                            auto* self = weak.get();

                            if (self == nullptr)
                                return;

                            // The file may have been replaced while the question was open:
                            // only a preset that still reads as one is overwritten, and the
                            // user hears when it was not.
                            if (answer == 1)
                            {
                                if (PresetFileFormat::isTrustedPresetFile (self->currentPresetFile, self->presetFileExtension))
                                    self->writePresetFile (self->currentPresetFile, {});
                                else
                                    self->warnPresetNotSaved (self->currentPresetFile);
                            }
                            else if (answer == 2)
                            {
                                // The empty file is what makes saveCurrentStateAsPreset open its
                                // dialog.
                                self->saveCurrentStateAsPreset (juce::File(), {});
                            }
                        });
}

void Presets::saveCurrentStateAsPreset (const juce::File& file, Completion callback)
{
    if (file != juce::File())
    {
        writePresetFile (file, std::move (callback));
        return;
    }

    juce::File location = currentPresetFile.exists() && currentPresetWasModified ? currentPresetFile : presetsFolder;

    // Before the first save the preset folder may not exist yet; it is created so that the dialog
    // can start there.
    if (location == presetsFolder && (presetsFolder == juce::File() || ! presetsFolder.exists()))
        presetsFolder.createDirectory();

    PresetDialogs::chooseFile (saveChooser, { "Save Preset", location, "*" + presetFileExtension, true },
                               [weak = juce::WeakReference<Presets> (this), callback] (const juce::File& chosen) {
                                   auto* self = weak.get();

                                   if (self == nullptr)
                                       return;

                                   if (chosen != juce::File())
                                       self->writePresetFile (chosen, callback);
                                   else if (callback)
                                       callback (false, juce::File());
                               });
}

void Presets::warnPresetNotSaved (const juce::File& file)
{
    PresetDialogs::warn ("Preset Not Saved",
                         "The preset could not be saved to \"" + file.getFullPathName() + "\". The previous file is unchanged.",
                         alertParent());
}

bool Presets::writePresetFile (const juce::File& file)
{
    return writePresetFile (file, {});
}

// The result says whether the file was written, not whether the reload that may follow succeeded.
// It is true even when the callback deleted this bar.
bool Presets::writePresetFile (const juce::File& requested, Completion callback)
{
    if (requested == juce::File())
    {
        if (callback)
            callback (false, juce::File());

        return false;
    }

    const auto file = PresetFileFormat::withPresetExtension (requested, presetFileExtension);
    // Stays set through the reload below; each way out on which this bar still exists clears it.
    isSavingPreset = true;

    juce::MemoryBlock state;
    getStateForPreset (state);
    auto tree = PresetFileFormat::readTreeFromStreamData (state.getData(), state.getSize());

    if (tree.isValid())
        listeners.call ([&] (Listener& l) { l.presetAboutToBeSaved (file, tree); });

    if (! PresetFileFormat::writePresetTree (file, tree))
    {
        isSavingPreset = false;
        warnPresetNotSaved (file);

        if (callback)
            callback (false, juce::File());

        return false;
    }

    // The list must hold the new file before getCurrentPresetIndex looks for it.
    scanPresetFolder();
    juce::WeakReference<Presets> weak (this);

    if (loadPresetAfterSaving)
    {
        // Must be immediate: the modified mark is still set here, so an ordinary request could ask
        // about discarding the very changes just saved.
        requestPresetLoad (file, true, callback);
    }
    else
    {
        // No load follows in this branch, so the current file is set here instead of in
        // loadStateFromPresetFile.
        currentPresetFile = file;

        if (callback)
            callback (true, file);

        if (weak.get() != nullptr)
            afterPresetChanged (file, true);
    }

    if (weak.get() == nullptr)
        return true;

    setCurrentPresetWasModified (false);
    isSavingPreset = false;
    refreshPresetName();
    return true;
}

} // namespace BrixPresetMenu
