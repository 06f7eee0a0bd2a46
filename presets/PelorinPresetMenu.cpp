/*
 * Connects the preset bar to the processor, the browser and the session. Saving filters the
 * processor's state and cuts its browser node down to the asset keys. Loading joins the preset's
 * asset keys with the open browser's view keys, then hands one and the same tree first to the
 * processor and then to the browser source. A load request passes at once or waits for the timer,
 * and a newer request replaces the waiting one. The loaded file and its modified flag live in the
 * session state, read and written under its lock.
 */
#include "presets/PelorinPresetMenu.h"

#include "library/StoragePaths.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetStateFilter.h"
#include "rig/ParameterValues.h"
#include "rig/PluginIdentity.h"
#include "rig/StateKeys.h"
#include "service/BrowserStateKeys.h"
#include "ui/ProcessFlags.h"

namespace Karvo::Pelorin
{
namespace
{

namespace Keys = Tone3000::BrowserStateKeys;

const juce::Identifier browserType (Keys::treeType);

juce::File& presetFolderForTesting()
{
    static juce::File folder;
    return folder;
}

std::function<double()>& clockForTesting()
{
    static std::function<double()> clock;
    return clock;
}

double nowMs()
{
    return clockForTesting() ? clockForTesting()() : juce::Time::getMillisecondCounterHiRes();
}

// Runs while the base class is being constructed, so it uses nothing of the object. The folder
// path is the one in force at that moment.
BrixPresetMenu::Config makeConfig()
{
    BrixPresetMenu::Config config;
    config.presetFolder = PelorinPresetMenu::getPresetFolder().getFullPathName();
    config.fileExtension = ".pelorinpreset";
    config.keepXmlPresetFiles = true;
    return config;
}

// Goes from the last child to the first, so a removal does not shift the indices still to be
// visited.
void removeBrowserNodes (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (browserType))
            tree.removeChild (i, nullptr);
}

} // namespace

juce::File PelorinPresetMenu::getPresetFolder()
{
    if (presetFolderForTesting() != juce::File())
        return presetFolderForTesting();

    return Karvo::Pelorin::Tone3000::StoragePaths::documentsProductDirectory().getChildFile ("Presets");
}

void PelorinPresetMenu::setPresetFolderForTesting (const juce::File& folder)
{
    presetFolderForTesting() = folder;
}

void PelorinPresetMenu::setClockForTesting (std::function<double()> clock)
{
    clockForTesting() = std::move (clock);
}

PelorinPresetMenu::PelorinPresetMenu (juce::AudioProcessor& processorToUse, PresetBrowserStateSource& controllerToUse,
                                      PelorinPresetSessionState& session)
    : BrixPresetMenu::Presets (processorToUse, PluginIdentity::get().companyName, PluginIdentity::get().productName, makeConfig()),
      controller (controllerToUse),
      sessionState (session)
{
    // The rig editor shows previous and next buttons of its own.
    getPreviousButton().setVisible (false);
    getNextButton().setVisible (false);
    resized();
    setShowCloseButton (true);
    setLoadPresetAfterSaving (true);
    setBrowserTopOffset (browserTopOffsetInParent);
    resized();
    getSaveButton().setIconPadding (0.3f);
    getManageButton().setIconPadding (0.3f);
    setSideButtonInset (2);

    customBackgroundPainter = &PelorinPresetMenu::paintPresetBackground;
    customTextStyle = &PelorinPresetMenu::setPresetTextColour;

    // The menu listens to itself only after the session's preset is in place, so listener calls
    // made during the restore do not reach it.
    restoreSessionPreset();
    addListener (this);
    applyAppearanceColours();
}

PelorinPresetMenu::~PelorinPresetMenu()
{
    stopTimer();

    // A load still waiting for the timer will not happen now, so its callback is told that it
    // failed.
    if (auto callback = std::exchange (pendingLoadCallback, {}))
        callback (false, juce::File());

    removeListener (this);
}

// The bar stores these colours, so they must be applied again when darkAppearanceActive changes;
// the two paint functions below read the flag on each call.
void PelorinPresetMenu::applyAppearanceColours()
{
    const bool dark = darkAppearanceActive;
    setBackgroundColour (juce::Colour (dark ? 0xff111311 : 0xffdbe2ec));
    setOutlineColour (juce::Colour (dark ? 0xfffff5e8 : 0xff182331));
    setBackgroundAlpha (dark ? 0.82f : 0.94f);
}

//==============================================================================
void PelorinPresetMenu::getStateForPreset (juce::MemoryBlock& destination)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    // On this return and the next one destination stays as it was.
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    // The normalisation reads the full browser node, so it runs first.
    filterPresetLoaderNodes (tree);
    // A ValueTree refers to a shared node, so browser stays readable after the next line takes it
    // out of the tree.
    const auto browser = tree.getChildWithName (browserType);
    removeBrowserNodes (tree);

    if (browser.isValid())
    {
        juce::ValueTree slotRecords (browserType);
        copyBrowserAssetKeys (browser, slotRecords);
        tree.appendChild (slotRecords, nullptr);
    }

    removeSessionOnlyNodes (tree);

    // Starts at the beginning of destination instead of appending. The stream may reserve more
    // than it writes, so the block is cut to the written size at the end.
    juce::MemoryOutputStream out (destination, false);
    out.setPosition (0);
    tree.writeToStream (out);
    out.flush();
    destination.setSize (out.getDataSize());
}

void PelorinPresetMenu::setStateFromPreset (const void* data, size_t sizeInBytes)
{
    // The bar hands over only what it has just written from a valid tree; anything else
    // is ignored.
    const auto preset = BrixPresetMenu::PresetFileFormat::readTreeFromStreamData (data, sizeInBytes);

    if (! preset.isValid())
        return;

    // The wrapper lets the lookup below find the browser node by its type; without a valid tree
    // from the source it simply has no children.
    juce::ValueTree live (StateKeys::pluginState);

    if (auto current = controller.createStateTree(); current.isValid())
        live.appendChild (current, nullptr);

    // The preset's browser node is copied before the filter and the removals, so the keys merged
    // below do not depend on what those steps change.
    auto working = preset.createCopy();
    const auto presetBrowser = working.getChildWithName (browserType).createCopy();

    filterPresetLoaderNodes (working);
    removeBrowserNodes (working);
    removeSessionOnlyNodes (working);

    // A parameter whose value in the preset is not a number keeps its current value.
    if (auto presetParameters = working.getChildWithName (StateKeys::parameters); presetParameters.isValid())
        ParameterValues::replaceValuesThatAreNotNumbers (presetParameters, processor);

    // Stays invalid unless there is something to keep. With view keys in the live browser and no
    // browser node in the preset, the result holds the view keys alone; with neither, no browser
    // node is added.
    juce::ValueTree keptView;

    if (const auto liveBrowser = live.getChildWithName (browserType); liveBrowser.isValid())
    {
        juce::ValueTree view (browserType);

        for (int i = 0; i < liveBrowser.getNumProperties(); ++i)
        {
            const auto name = liveBrowser.getPropertyName (i);

            if (Keys::isViewKey (name))
                view.setProperty (name, liveBrowser.getProperty (name), nullptr);
        }

        if (view.getNumProperties() > 0)
            keptView = view;
    }

    if (presetBrowser.isValid())
    {
        if (! keptView.isValid())
            keptView = juce::ValueTree (browserType);

        copyBrowserAssetKeys (presetBrowser, keptView);
    }

    if (keptView.isValid())
        working.appendChild (keptView, nullptr);

    // The plug-in's own processor takes the tree directly; another one gets it in JUCE's binary
    // XML form, which getStateForPreset also reads.
    if (auto* plugin = dynamic_cast<PluginProcessor*> (&processor))
    {
        plugin->restorePluginState (working);
    }
    else if (const auto xml = working.createXml())
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    controller.restoreFromPluginState (working);
}

//==============================================================================
bool PelorinPresetMenu::presetLoadRequested (const juce::File& file, bool immediately, Completion callback)
{
    // On true nothing here keeps the callback, so the caller must carry out the load itself. On
    // false the path and callback are held for timerCallback.
    if (file.getFullPathName().isEmpty() || immediately)
        return true;

    const double now = nowMs();

    // A negative time means that no load has been timed yet. After a load at 1000 ms the next
    // request passes from 1000 + debounceMs on, but while one is waiting, later ones wait too.
    if (pendingPresetPath.isEmpty() && (lastPresetLoadMs < 0.0 || now - lastPresetLoadMs >= debounceMs))
    {
        lastPresetLoadMs = now;
        return true;
    }

    // Taking the callback out of the member before calling it ensures that it is called only once.
    if (auto superseded = std::exchange (pendingLoadCallback, {}))
        superseded (false, juce::File());

    pendingPresetPath = file.getFullPathName();
    pendingLoadCallback = std::move (callback);
    // Restarts the countdown with each waiting request, so quick steps through the list load just
    // the last preset.
    startTimer ((int) debounceMs);
    return false;
}

void PelorinPresetMenu::timerCallback()
{
    // JUCE timers repeat until stopped. The path and callback are also cleared before the load, so
    // a request made during it starts afresh.
    stopTimer();
    const auto path = std::exchange (pendingPresetPath, {});
    auto callback = std::exchange (pendingLoadCallback, {});
    const juce::File file = path.isNotEmpty() ? juce::File (path) : juce::File();

    if (file.existsAsFile())
    {
        // The interval counts from the actual load, not from the request that waited.
        lastPresetLoadMs = nowMs();
        processLoadCurrentStateFromPreset (file, false, std::move (callback));
        return;
    }

    // Reached when the file no longer exists after the wait; the callback still gets its answer.
    BrixPresetMenu::PresetDialogs::warn ("Preset Not Supported", "This preset contains unsupported data.", getTopLevelComponent());

    if (callback)
        callback (false, juce::File());
}

//==============================================================================
void PelorinPresetMenu::presetLoaded (const juce::File& file)
{
    // An empty path means no preset is loaded, and then the modified flag must be false;
    // presetModifiedChanged keeps the same rule.
    const juce::ScopedLock lock (sessionState.lock);
    sessionState.loadedPresetFilePath = file.getFullPathName();

    if (sessionState.loadedPresetFilePath.isEmpty())
        sessionState.loadedPresetWasModified = false;
}

void PelorinPresetMenu::presetModifiedChanged (bool modified)
{
    const juce::ScopedLock lock (sessionState.lock);
    sessionState.loadedPresetWasModified = modified && sessionState.loadedPresetFilePath.isNotEmpty();
}

void PelorinPresetMenu::restoreSessionPreset()
{
    // The path is copied so that the lock is not held during the file check below.
    juce::String path;
    {
        const juce::ScopedLock lock (sessionState.lock);
        path = sessionState.loadedPresetFilePath;
    }

    // A project may come from another machine or be edited by hand: only a preset file
    // that still reads as one becomes the current preset.
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (BrixPresetMenu::PresetFileFormat::isTrustedPresetFile (file, getFileExtension()))
    {
        currentPresetFile = file;
        refreshPresetName();
        bool modified = false;
        {
            // The path is tested again because the lock was released in between.
            const juce::ScopedLock lock (sessionState.lock);
            modified = sessionState.loadedPresetWasModified && sessionState.loadedPresetFilePath.isNotEmpty();
        }
        setCurrentPresetWasModified (modified);
        return;
    }

    // A path that fails the check is also cleared from the session, so the bar and the session
    // agree that no preset is loaded.
    currentPresetFile = juce::File();
    refreshPresetName();
    setCurrentPresetWasModified (false);

    const juce::ScopedLock lock (sessionState.lock);
    sessionState.loadedPresetFilePath.clear();
    sessionState.loadedPresetWasModified = false;
}

//==============================================================================
void PelorinPresetMenu::paintPresetBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool mouseOver, bool browserOpen)
{
    const bool dark = darkAppearanceActive;
    const bool highlighted = mouseOver || browserOpen;
    // Inset by one pixel on each side: 200 by 30 at the origin becomes 198 by 28 at (1, 1). The
    // lower limit of zero keeps tiny bounds from giving negative sizes.
    const auto r = bounds.toFloat().translated (1.0f, 1.0f).withSize (juce::jmax (0.0f, (float) bounds.getWidth() - 2.0f),
                                                                       juce::jmax (0.0f, (float) bounds.getHeight() - 2.0f));

    g.setColour (juce::Colour (dark ? 0x4c000000 : 0x21778391));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 7.0f);

    const auto top = juce::Colour (dark ? 0xff111311 : 0xffdbe2ec).brighter (highlighted ? 0.08f : 0.03f);
    const auto bottom = juce::Colour (dark ? 0xf506090a : 0xe6e3e8f0);
    g.setGradientFill (juce::ColourGradient (top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 7.0f);

    const auto outline = dark ? (highlighted ? 0xc7ff941f : 0xc729302e) : (highlighted ? 0xc7c86400 : 0xc7b6c0ce);
    g.setColour (juce::Colour (outline));
    // The half-pixel inset puts the one-pixel line on whole pixels: an edge at 1 is drawn around
    // 1.5 and covers 1 to 2.
    g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                              juce::jmax (0.0f, r.getHeight() - 1.0f) },
                            7.0f, 1.0f);
}

void PelorinPresetMenu::setPresetTextColour (juce::Graphics& g, bool mouseOver, bool browserOpen)
{
    const juce::uint32 rgb = darkAppearanceActive ? 0xfff5e8 : 0x182331;
    const juce::uint32 alpha = mouseOver || browserOpen ? 0xfa : 0xd6;
    // Alpha goes into the top byte: dark and highlighted gives 0xfafff5e8.
    g.setColour (juce::Colour ((alpha << 24) | rgb));
}

} // namespace Karvo::Pelorin
