// The preset bar's sorted list of preset files with its index operations, the one road
// by which a preset load is requested, and the showing, hiding and placing of the
// preset browser over the bar's parent.

#include "presets/Presets.h"

#include "presets/PresetBrowser.h"
#include "presets/PresetFolderScan.h"
#include "presets/PresetsBgOverlay.h"

namespace BrixPresetMenu
{

void Presets::scanPresetFolder()
{
    const juce::ScopedLock lock (presetListLock);
    presetFiles.clear();

    for (const auto& file : PresetFolderScan::listPresetFiles (presetsFolder, presetFileExtension))
        presetFiles.add (file.getFullPathName());

    // Full paths are compared, so a sub-folder's presets sort by the folder's name.
    presetFiles.sortNatural();

    if (browser != nullptr)
        browser->getContainer().rebuildElements();
}

juce::StringArray Presets::getPresetFiles() const
{
    const juce::ScopedLock lock (presetListLock);
    return presetFiles;
}

int Presets::getNumPresets() const
{
    const juce::ScopedLock lock (presetListLock);
    return presetFiles.size();
}

int Presets::getCurrentPresetIndex() const
{
    const juce::ScopedLock lock (presetListLock);

    for (int i = 0; i < presetFiles.size(); ++i)
        if (juce::File (presetFiles[i]) == currentPresetFile)
            return i;

    return 0;
}

void Presets::loadPresetAtIndex (int index)
{
    const juce::ScopedLock lock (presetListLock);
    const auto file = juce::isPositiveAndBelow (index, presetFiles.size()) ? juce::File (presetFiles[index]) : juce::File();
    requestPresetLoad (file, false, {});
}

void Presets::loadPreviousPreset()
{
    const int index = getCurrentPresetIndex();
    const int count = juce::jmax (getNumPresets(), 1);
    loadPresetAtIndex (index >= 1 ? index - 1 : count - 1);
}

void Presets::loadNextPreset()
{
    loadPresetAtIndex ((getCurrentPresetIndex() + 1) % juce::jmax (getNumPresets(), 1));
}

void Presets::requestPresetLoad (const juce::File& file, bool immediately, Completion onDone)
{
    bool handOver = true;
    listeners.call ([&] (Listener& l) {
        if (! l.presetLoadRequested (file, immediately, onDone))
            handOver = false;
    });

    // A listener that said no completes the request itself.
    if (handOver)
        processLoadCurrentStateFromPreset (file, immediately, std::move (onDone));
}

//==============================================================================
bool Presets::isBrowserShowing() const
{
    return browser != nullptr && browser->isVisible();
}

void Presets::showPresetBrowser (bool show)
{
    bool allowed = true;
    listeners.call ([&] (Listener& l) { allowed = l.presetBrowserVisibilityRequested (show) && allowed; });

    if (show)
        scanPresetFolder();

    auto* host = getParentComponent();

    if (! allowed || host == nullptr)
        return;

    if (! show)
    {
        // The list's focus goes back to the field that opened it, not to whichever control
        // JUCE would pick once the list is gone.
        const bool listHeldFocus = browser != nullptr && browser->hasKeyboardFocus (true);
        host->removeComponentListener (this);
        browser.reset();
        browserOverlay.reset();

        if (listHeldFocus && isShowing())
            grabKeyboardFocus();

        repaint();
        return;
    }

    host->addComponentListener (this);

    auto overlay = std::make_unique<PresetsBgOverlay>();
    overlay->onClick = [weak = juce::WeakReference<Presets> (this)] {
        if (auto* self = weak.get())
            self->showPresetBrowser (false);
    };
    browserOverlay = std::move (overlay);

    auto newBrowser = std::make_unique<PresetBrowser::Browser> (*this);

    if (showCloseButton)
        newBrowser->initCloseButton();

    newBrowser->getContainer().rebuildElements();
    browser = std::move (newBrowser);

    browserOverlay->setAlwaysOnTop (true);
    browser->setAlwaysOnTop (true);
    host->addAndMakeVisible (*browserOverlay);
    host->addAndMakeVisible (*browser);
    updateBrowserBounds();
    repaint();
}

void Presets::updateBrowserBounds()
{
    auto* host = getParentComponent();

    if (browser == nullptr || host == nullptr || ! browser->isVisible())
        return;

    const int top = juce::jmin (host->getHeight(), browserTopOffset);
    const juce::Rectangle<int> area (0, top, host->getWidth(), host->getHeight() - top);

    if (browserOverlay != nullptr)
        browserOverlay->setBounds (area);

    // Lay the rows out again even when the size stayed: a folder may have opened.
    if (browser->getBounds() == area)
        browser->resized();
    else
        browser->setBounds (area);
}

} // namespace BrixPresetMenu
