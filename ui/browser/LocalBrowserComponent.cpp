/*
 * Turns a chosen folder into the flat list of rows that the tree shows, and sends the picked row
 * to the controller. The scan thread hands a tree of nodes to takeScanResult,
 * applyFilterAndRefresh flattens it into `rows` by the current search and expansion state, and the
 * tree view reads `rows`. A new root, search text or expansion goes the other way: it is stored
 * under `stateLock`, applied at once to the nodes already held, and then the thread is notified to
 * scan for the rest. `tree`, `rows` and `selectedPath` belong to the message thread alone, so they
 * need no lock.
 */
#include "ui/browser/LocalBrowserComponent.h"

#include "service/Controller.h"
#include "ui/browser/LocalBrowserTreeContent.h"
#include "ui/SettingsStore.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

#include "library/LocalLibrary.h"
#include "presets/PresetDialogs.h"

namespace Karvo::Pelorin::ToneBrowser
{

class LocalBrowserComponent::ScanThread : public juce::Thread
{
public:
    // The weak reference is made here, on the message thread: its shared master is created
    // on first use, which must not race with the message thread's own references.
    explicit ScanThread (LocalBrowserComponent& o) : juce::Thread ("Local Browser Scanner"), owner (o), weakOwner (&o) {}

    // A notify that comes during a scan is not lost: the thread's event stays signalled, so the
    // next wait returns at once and another pass picks up the new state. With no usable root
    // nothing is posted, and the tree keeps its last content.
    void run() override
    {
        while (! threadShouldExit())
        {
            juce::File root;
            std::set<std::string> expanded;
            bool searching;
            {
                const juce::ScopedLock guard (owner.stateLock);
                root = owner.rootDirectory;
                expanded = owner.expandedDirectories;
                searching = owner.searchText.trim().isNotEmpty();
            }
            if (root != juce::File() && root.isDirectory())
            {
                auto result = scanDirectory (root, expanded, searching, [this] { return threadShouldExit(); });
                if (! threadShouldExit())
                {
                    // The message may be handled after this thread object is gone, so the lambda
                    // takes its own weak reference and not `this`. The shared_ptr keeps the lambda
                    // copyable, as callAsync needs, without copying the nodes.
                    auto weak = weakOwner;
                    auto shared = std::make_shared<std::vector<TreeNode>> (std::move (result));
                    juce::MessageManager::callAsync ([weak, shared]
                    {
                        if (auto* component = weak.get())
                            component->takeScanResult (std::move (*shared));
                    });
                }
            }
            wait (800);
        }
    }

private:
    LocalBrowserComponent& owner;
    juce::WeakReference<LocalBrowserComponent> weakOwner;
};

namespace
{
using Tone3000::LoadedAssetSlot;
using Tone3000::localTargetForSlot;

// An empty or unknown word gives the amp target, so a missing setting still yields a valid choice.
Tone3000::LocalBrowserTarget targetFromWord (const juce::String& word)
{
    if (word == "pedal")
        return localTargetForSlot (LoadedAssetSlot::pedal);
    if (word == "cab")
        return localTargetForSlot (LoadedAssetSlot::cab);
    return localTargetForSlot (LoadedAssetSlot::amp);
}

} // namespace

// rootDirectory is set without the lock because the scan thread is created here but not started. A
// saved root that is no longer a folder is ignored, which leaves the empty state.
LocalBrowserComponent::LocalBrowserComponent (Tone3000::Controller& c) : controller (c)
{
    treeContent = std::make_unique<TreeContentComponent> (*this);
    scanThread = std::make_unique<ScanThread> (*this);

    const auto settings = SettingsStore::load();
    loadTarget = targetFromWord (SettingsStore::getString (SettingsStore::getSection (settings, "localBrowser"), "loadIntoTarget", {}));
    const auto root = SettingsStore::readLocalBrowserRootDirectory();
    if (root != juce::File() && root.isDirectory())
        rootDirectory = root;

    configureControls();

    addAndMakeVisible (treeViewport);
    treeViewport.setViewedComponent (treeContent.get(), false);
    treeViewport.setScrollBarsShown (true, false, false, false);
    treeViewport.getVerticalScrollBar().setWantsKeyboardFocus (true);
    treeViewport.getVerticalScrollBar().setMouseClickGrabsKeyboardFocus (false);
    styleScrollBar();

    updateRootLabel();
    updateTargetToggles();
    applyFilterAndRefresh();
}

LocalBrowserComponent::~LocalBrowserComponent()
{
    // The thread goes first: run() reads the root, the expanded set and the search text through a
    // plain reference to this object. A result posted but not yet handled finds its weak reference
    // null and is dropped.
    scanThread->stopThread (1200);
    treeViewport.setViewedComponent (nullptr, false);
    folderChooser.reset();
}

// Asks the disk on each call, so a root that is deleted or unmounted while in use turns invalid at
// the next check.
bool LocalBrowserComponent::hasValidRoot() const
{
    const juce::ScopedLock guard (stateLock);
    return rootDirectory != juce::File() && rootDirectory.isDirectory();
}

juce::File LocalBrowserComponent::getRootDirectory() const
{
    const juce::ScopedLock guard (stateLock);
    return rootDirectory;
}

juce::String LocalBrowserComponent::getSearchText() const
{
    const juce::ScopedLock guard (stateLock);
    return searchText;
}

bool LocalBrowserComponent::isScannerRunning() const { return scanThread->isThreadRunning(); }

// Filters the nodes already scanned, then wakes the thread, which goes into collapsed folders too
// while searching; matches from there appear when its result arrives. Outer spaces do not count,
// so "amp " after "amp" keeps the selection and starts no scan.
void LocalBrowserComponent::setSearchText (const juce::String& text)
{
    const auto trimmed = text.trim();
    {
        const juce::ScopedLock guard (stateLock);
        if (trimmed == searchText)
            return;
        searchText = trimmed;
    }
    selectedPath.clear();
    applyFilterAndRefresh();
    scanThread->notify();
}

void LocalBrowserComponent::setAutoLoadOnClick (bool shouldAutoLoad)
{
    if (autoLoadOnClick == shouldAutoLoad)
        return;
    autoLoadOnClick = shouldAutoLoad;
    repaint();
}

// Choosing the present root again still collapses its folders, clears the selection and scans
// afresh. The old nodes are cleared before the refresh, or rows of the former root would stay on
// screen until the new scan arrives.
void LocalBrowserComponent::setRootDirectory (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    {
        const juce::ScopedLock guard (stateLock);
        rootDirectory = folder;
        expandedDirectories.clear();
    }
    selectedPath.clear();
    tree.clear();
    rows.clear();
    SettingsStore::writeValue ("localBrowser", "rootDirectory", folder.getFullPathName());
    updateRootLabel();
    applyFilterAndRefresh();
    scanThread->notify();
    updateScanner();
    treeViewport.setBounds (getLocalBounds());
    sizeTreeContent();
    repaint();
    if (onRootDirectoryChanged)
        onRootDirectoryChanged();
}

void LocalBrowserComponent::updateRootLabel()
{
    const bool valid = hasValidRoot();
    const auto text = valid ? "Root: " + getRootDirectory().getFileName() : juce::String ("Select Folder");
    if (rootButton.getButtonText() != text)
    {
        rootButton.setButtonText (text);
        rootButton.repaint();
    }
    // Hiding the viewport does more than hide the tree: it uncovers the empty state and lets
    // clicks reach this component's own mouseUp.
    treeViewport.setVisible (valid);
}

void LocalBrowserComponent::styleMutedButton (juce::Button& button, juce::Colour colour)
{
    button.setWantsKeyboardFocus (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.getProperties().set ("browserMutedButton", true);
    button.setColour (juce::TextButton::buttonColourId, Theme::window.get().interpolatedWith (colour, 0.07f));
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, colour.withAlpha ((juce::uint8) (darkAppearanceActive ? 0xE0 : 0xF5)));
    button.setColour (juce::TextButton::textColourOnId, Theme::text.get());
}

void LocalBrowserComponent::configureControls()
{
    styleMutedButton (rootButton, Theme::pick (0xFFA39D90, 0xFF636D7B));
    styleMutedButton (pedalTargetButton, Theme::pick (0xFFB987FF, 0xFF7F4FC6));
    styleMutedButton (ampTargetButton, Theme::pick (0xFF58A9FF, 0xFF1F79C8));
    styleMutedButton (cabTargetButton, Theme::pick (0xFFFF7AA8, 0xFFCC3F73));
    for (auto* toggle : { &pedalTargetButton, &ampTargetButton, &cabTargetButton })
        toggle->setRadioGroupId (41003);

    loadIntoLabel.setText ("Load into:", juce::dontSendNotification);
    loadIntoLabel.setJustificationType (juce::Justification::centredRight);
    loadIntoLabel.setFont (Theme::makeFont (1, juce::Font::bold));
    loadIntoLabel.setColour (juce::Label::textColourId, Theme::pick (0xE6918A7A, 0xE66F7B8A));
    loadIntoLabel.setInterceptsMouseClicks (false, false);

    rootButton.onClick = [this] { chooseRootDirectory(); };
    pedalTargetButton.onClick = [this] { setLoadTarget (localTargetForSlot (LoadedAssetSlot::pedal)); };
    ampTargetButton.onClick = [this] { setLoadTarget (localTargetForSlot (LoadedAssetSlot::amp)); };
    cabTargetButton.onClick = [this] { setLoadTarget (localTargetForSlot (LoadedAssetSlot::cab)); };
}

void LocalBrowserComponent::styleScrollBar()
{
    treeViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::pick (0xC2FF941F, 0xC2C86400));
}

void LocalBrowserComponent::applyTheme()
{
    configureControls();
    updateRootLabel();
    updateTargetToggles();
    styleScrollBar();
    repaint();
}

void LocalBrowserComponent::updateTargetToggles()
{
    pedalTargetButton.setToggleState (loadTarget == localTargetForSlot (LoadedAssetSlot::pedal), juce::dontSendNotification);
    ampTargetButton.setToggleState (loadTarget == localTargetForSlot (LoadedAssetSlot::amp), juce::dontSendNotification);
    cabTargetButton.setToggleState (loadTarget == localTargetForSlot (LoadedAssetSlot::cab), juce::dontSendNotification);
}

// A node can be loadable for one target and not for another, so the rows are rebuilt; the nodes
// themselves do not depend on the target, so no scan is asked for.
void LocalBrowserComponent::setLoadTarget (Tone3000::LocalBrowserTarget target)
{
    if (target == loadTarget)
        return;
    loadTarget = target;
    SettingsStore::writeLocalBrowserLoadIntoTarget (Tone3000::rigSlotFor (Tone3000::slotForLocalTarget (target)));
    updateTargetToggles();
    applyFilterAndRefresh();
}

void LocalBrowserComponent::chooseRootDirectory()
{
    const auto start = hasValidRoot() ? getRootDirectory() : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    BrixPresetMenu::PresetDialogs::FileRequest request;
    request.title = "Select a local model folder";
    request.initialLocation = start;
    request.pattern = "*";
    request.saving = false;
    request.folders = true;
    // The answer may come when this component is gone, hence the weak reference. An empty or
    // non-folder answer leaves the root as it was, and the chooser is released either way.
    juce::WeakReference<LocalBrowserComponent> weak (this);
    BrixPresetMenu::PresetDialogs::chooseFile (folderChooser, request, [weak] (const juce::File& chosen)
    {
        auto* component = weak.get();
        if (component == nullptr)
            return;
        if (chosen != juce::File() && chosen.isDirectory())
            component->setRootDirectory (chosen);
        component->folderChooser.reset();
    });
}

// Rows -------------------------------------------------------------------------------------

LocalBrowserComponent::VisibleRow LocalBrowserComponent::makeRow (const TreeNode& node, int depth, bool expanded) const
{
    VisibleRow row;
    row.file = node.file;
    row.isDirectory = node.isDirectory;
    row.isExpanded = expanded;
    row.isLoadable = node.isDirectory || Tone3000::isSupportedLocalAssetFile (node.file, loadTarget);
    row.depth = depth;
    row.kind = node.kind;
    return row;
}

// Walks depth first, so a folder is followed by its shown descendants. The caller holds
// `stateLock`, as expandedDirectories is read here. Collapsing a folder leaves the keys of its
// inner folders in the set: close Amps while Amps/Clean is open, open Amps again, and Clean is
// open as before.
void LocalBrowserComponent::appendExpandedRows (const std::vector<TreeNode>& nodes, int depth)
{
    for (const auto& node : nodes)
    {
        const bool expanded = node.isDirectory && expandedDirectories.count (node.file.getFullPathName().toStdString()) != 0;
        rows.push_back (makeRow (node, depth, expanded));
        if (expanded)
            appendExpandedRows (node.children, depth + 1);
    }
}

// Keeps a folder if it or something below it matches, so a hit is shown with the folders that lead
// to it. Folder rows are marked open whatever expandedDirectories says, and the set is left alone,
// so clearing the search brings the former expansion back.
void LocalBrowserComponent::appendFilteredRows (const std::vector<TreeNode>& nodes, int depth, const juce::String& filter)
{
    for (const auto& node : nodes)
        if (nodeMatchesSearch (node, filter))
        {
            rows.push_back (makeRow (node, depth, node.isDirectory));
            if (node.isDirectory)
                appendFilteredRows (node.children, depth + 1, filter);
        }
}

// Tests the path with "/" for either separator, so "amps/cl" can find Amps\Clean.nam. It reads
// rootDirectory, so the caller holds `stateLock`. Without a match of its own, a folder is searched
// down to the first descendant that has one.
bool LocalBrowserComponent::nodeMatchesSearch (const TreeNode& node, const juce::String& filter) const
{
    if (filter.isEmpty())
        return true;
    auto path = Tone3000::relativePathFromRoot (rootDirectory, node.file);
    if (path.isEmpty())
        path = node.file.getFileName();
    if (path.replaceCharacter ('\\', '/').containsIgnoreCase (filter))
        return true;
    for (const auto& child : node.children)
        if (nodeMatchesSearch (child, filter))
            return true;
    return false;
}

void LocalBrowserComponent::applyFilterAndRefresh()
{
    rows.clear();
    const auto filter = getSearchText().trim();
    {
        const juce::ScopedLock guard (stateLock);
        if (filter.isNotEmpty())
            appendFilteredRows (tree, 0, filter);
        else
            appendExpandedRows (tree, 0);
    }
    // The selection is a path, so it survives a rescan that moves its row; it is dropped once no
    // row shows it, for instance after its folder is collapsed.
    if (selectedPath.isNotEmpty())
    {
        bool found = false;
        for (const auto& row : rows)
            found = found || row.file.getFullPathName() == selectedPath;
        if (! found)
            selectedPath.clear();
    }
    sizeTreeContent();
    treeContent->repaint();
}

// Ten rows need 10 * 28 + 2 = 282 pixels; in a viewport 400 high the content is made 400, so a
// click below the last row still lands on the tree and gives it the focus.
void LocalBrowserComponent::sizeTreeContent()
{
    treeContent->setSize (juce::jmax (treeViewport.getWidth() - 2, 0),
                          juce::jmax ((int) rows.size() * rowHeight + 2, treeViewport.getHeight()));
}

// Replaces the whole tree and rebuilds `rows`, so a reference into `rows` must not be kept from
// one message to the next.
void LocalBrowserComponent::takeScanResult (std::vector<TreeNode> result)
{
    tree = std::move (result);
    applyFilterAndRefresh();
}

void LocalBrowserComponent::selectRow (int index, bool activate)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;
    const auto row = rows[(size_t) index];
    // Selecting the selected row again does nothing, so a repeated single click on a file does not
    // load it twice.
    if (row.file.getFullPathName() == selectedPath)
        return;
    selectedPath = row.file.getFullPathName();

    // Scrolls just far enough to show the row. Row 12 spans 336 to 364; in a viewport 300 high at
    // position 0 its bottom is 64 too low, so the view moves to 64.
    const int top = index * rowHeight, bottom = top + rowHeight;
    const int viewTop = treeViewport.getViewPositionY();
    if (top < viewTop)
        treeViewport.setViewPosition (0, top);
    else if (bottom > viewTop + treeViewport.getHeight())
        treeViewport.setViewPosition (0, juce::jmax (bottom - treeViewport.getHeight(), 0));
    treeContent->repaint();

    if (activate && autoLoadOnClick)
        activateRow (row);
}

// The key must be spelled as scanDirectory and appendExpandedRows spell it, or the folder would
// open without its children. The refresh clears `rows`, so a caller that uses the row afterwards
// must pass a copy.
void LocalBrowserComponent::toggleExpansion (const VisibleRow& row)
{
    if (! row.file.isDirectory())
        return;
    {
        const juce::ScopedLock guard (stateLock);
        const auto key = row.file.getFullPathName().toStdString();
        if (expandedDirectories.erase (key) == 0)
            expandedDirectories.insert (key);
    }
    applyFilterAndRefresh();
    scanThread->notify();
}

void LocalBrowserComponent::activateRow (const VisibleRow& row)
{
    if (row.isDirectory)
        controller.setLoadedLocalPack (row.file, loadTarget, {});
    else if (row.isLoadable)
        controller.loadLocalBrowserFile (row.file, loadTarget);
}

// Scanner, drops, painting -----------------------------------------------------------------

void LocalBrowserComponent::updateScanner()
{
    // Stopping waits on the message thread, for up to 1200 ms; the scan's stop callback reads
    // threadShouldExit, so it can end between two entries and not just after the whole tree. The
    // notify makes a thread that was already running rescan at once.
    if (isShowing() && hasValidRoot())
    {
        if (! scanThread->isThreadRunning())
            scanThread->startThread();
        scanThread->notify();
    }
    else if (scanThread->isThreadRunning())
    {
        scanThread->stopThread (1200);
    }
}

void LocalBrowserComponent::visibilityChanged() { updateScanner(); }
void LocalBrowserComponent::parentHierarchyChanged() { updateScanner(); }

bool LocalBrowserComponent::acceptsFolderDrop (const juce::StringArray& files) const
{
    // isAbsolutePath is asked before a juce::File is built, as that constructor expects an
    // absolute path. A drop can set a root but not replace a valid one.
    return ! hasValidRoot() && files.size() == 1 && juce::File::isAbsolutePath (files[0]) && juce::File (files[0]).isDirectory();
}

bool LocalBrowserComponent::isInterestedInFileDrag (const juce::StringArray& files) { return acceptsFolderDrop (files); }

void LocalBrowserComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    folderDragHover = acceptsFolderDrop (files);
    repaint();
}

void LocalBrowserComponent::fileDragExit (const juce::StringArray&)
{
    folderDragHover = false;
    repaint();
}

void LocalBrowserComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (acceptsFolderDrop (files))
        setRootDirectory (juce::File (files[0]));
    folderDragHover = false;
    repaint();
}

void LocalBrowserComponent::mouseUp (const juce::MouseEvent& e)
{
    if (hasValidRoot() || e.mouseWasDraggedSinceMouseDown())
        return;
    const int W = juce::jmax (getWidth() - 20, 0), H = juce::jmax (getHeight() - 20, 0);
    if (e.x >= 10 && e.x < W + 10 && e.y >= 10 && e.y < H + 10)
        chooseRootDirectory();
}

void LocalBrowserComponent::paint (juce::Graphics& g)
{
    const bool dark = darkAppearanceActive;
    g.setColour (juce::Colour (dark ? 0x7506090A : 0xB2E3E8F0));
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0), 8.0f);
    if (hasValidRoot())
        return;

    const int W = juce::jmax (getWidth() - 20, 0), H = juce::jmax (getHeight() - 20, 0);
    const float cw = (float) juce::jmax (W - 8, 0), chh = (float) juce::jmax (H - 8, 0);
    g.setColour (juce::Colour (folderDragHover ? (dark ? 0x3D64D683 : 0x3D23854B) : (dark ? 0x1A29302E : 0x1AB6C0CE)));
    g.fillRoundedRectangle (14.0f, 14.0f, cw, chh, 8.0f);
    g.setColour (juce::Colour (folderDragHover ? (dark ? 0xC764D683 : 0xC723854B) : (dark ? 0x8529302E : 0x85B6C0CE)));
    g.drawRoundedRectangle (14.5f, 14.5f, juce::jmax (cw - 1, 0.0f), juce::jmax (chh - 1, 0.0f), 8.0f, 1.0f);

    // The two lines form a block 48 high, centred in H: with H = 200 the title runs from 86 to 110
    // and the hint from 112 to 132. At W = 480 the text is held to 360 and starts at 10 + 60 = 70.
    const int tw = juce::jmin (W, 360);
    const int x = 10 + (W - tw) / 2;
    g.setColour (Theme::text.get());
    g.setFont (Theme::makeFont (4, juce::Font::bold));
    g.drawFittedText ("Select a local model folder", { x, 10 + (H - 48) / 2, tw, 24 }, juce::Justification::centred, 1);
    g.setColour (Theme::pick (0xFF9C9688, 0xFF7E8996));
    g.setFont (Theme::makeFont (2, juce::Font::plain));
    g.drawFittedText ("Click here or drop a folder", { x, 36 + (H - 48) / 2, tw, 20 }, juce::Justification::centred, 1);
}

void LocalBrowserComponent::resized()
{
    treeViewport.setBounds (getLocalBounds());
    sizeTreeContent();
}

} // namespace Karvo::Pelorin::ToneBrowser
