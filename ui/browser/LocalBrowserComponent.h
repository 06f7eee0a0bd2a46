#pragma once

// The tone browser's "Local" source: a folder on disk (the root) whose models (".nam") and
// impulse responses (".wav", ".aif", ".aiff", ".flac") show as an expandable tree, filtered
// by the browser's search text, and load into the pedal, amp or cab slot chosen with the
// "Load into:" toggles, through the controller: a folder row as a local pack, a file row
// as one file. Without a valid root it shows an empty state that opens a folder chooser
// on a click and accepts one dropped folder.
//
// Its scan thread "Local Browser Scanner" runs only while the component shows a valid
// root: it copies the root, the expanded folders and whether a search is active under
// `stateLock`, scans without any lock (only the root level and expanded folders, or every
// folder while searching), and posts the whole result to the message thread behind a
// weak reference; it rescans every 800 ms or at once when notified. The scan never enters
// a folder it is already inside (by canonical path), so linked folders cannot loop, and
// it stops descending below a fixed depth.
//
// The root button, the three toggles and the label are children of the browser panel,
// which places them; this component's only child is the tree's viewport.

#include "ui/KeyboardAuthorizedTextButton.h"

#include "library/LoadedAssetSlot.h"
#include "service/ControllerListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Karvo::Pelorin::ToneBrowser
{

class LocalBrowserComponent : public juce::Component,
                              public juce::FileDragAndDropTarget
{
public:
    // The kind of a scanned entry: 0 folder, 1 model, 2 impulse response.
    enum LocalEntryKind
    {
        folderEntry = 0,
        modelEntry = 1,
        impulseEntry = 2
    };

    struct TreeNode
    {
        juce::File file;
        bool isDirectory = false;
        int kind = folderEntry;
        std::vector<TreeNode> children; // only for folders that were descended into
    };

    struct VisibleRow
    {
        juce::File file;
        bool isDirectory = false;
        bool isExpanded = false;
        bool isLoadable = false;
        int depth = 0;
        int kind = folderEntry;
    };

    static constexpr int rowHeight = 28;
    // The scan descends at most this many folder levels below the root.
    static constexpr int maximumScanDepth = 16;

    // [message thread] Reads the target and the root from the settings; starts no scan.
    explicit LocalBrowserComponent (Tone3000::Controller& controller);
    ~LocalBrowserComponent() override;

    // Called after every successful root change (the panel re-lays out its controls).
    std::function<void()> onRootDirectoryChanged;

    void setSearchText (const juce::String& text);
    juce::String getSearchText() const;
    void setAutoLoadOnClick (bool shouldAutoLoad);
    bool getAutoLoadOnClick() const noexcept { return autoLoadOnClick; }
    void setRootDirectory (const juce::File& folder);
    juce::File getRootDirectory() const;
    bool hasValidRoot() const;
    void updateRootLabel();
    void configureControls();
    void chooseRootDirectory();
    void setLoadTarget (Tone3000::LocalBrowserTarget target);
    Tone3000::LocalBrowserTarget getLoadTarget() const noexcept { return loadTarget; }
    void updateTargetToggles();
    // [message thread] After an appearance change: restyles the header controls (the panel
    // places them, so its own restyling does not reach them), the root label, the toggles'
    // states and the tree's scroll bar, then repaints.
    void applyTheme();

    // Used by the tree view.
    void selectRow (int index, bool activate);
    void toggleExpansion (const VisibleRow& row);
    void activateRow (const VisibleRow& row);
    const std::vector<VisibleRow>& getRows() const noexcept { return rows; }
    const juce::String& getSelectedPath() const noexcept { return selectedPath; }
    void applyFilterAndRefresh();

    // The scan of one folder; `stop` is asked before every entry and listing. `ancestors`
    // holds the canonical paths of the folders being scanned above this one.
    static std::vector<TreeNode> scanDirectory (const juce::File& folder, const std::set<std::string>& expanded, bool searching,
                                                const std::function<bool()>& stop, int depth = 0,
                                                std::set<std::string>* ancestors = nullptr);
    static bool scanEntryLess (const juce::File& a, bool aIsDirectory, const juce::File& b, bool bIsDirectory);

    // Whether a drag of `files` may set the root: no valid root, one item, an existing folder.
    bool acceptsFolderDrop (const juce::StringArray& files) const;
    bool isFolderDragHovering() const noexcept { return folderDragHover; }
    bool isScannerRunning() const;
    // The tree takes a scan result (what the scan thread's message does).
    void takeScanResult (std::vector<TreeNode> result);

    KeyboardAuthorizedTextButton rootButton { "Choose Local Root" };
    KeyboardAuthorizedTextButton pedalTargetButton { "Pedal" }, ampTargetButton { "Amp" }, cabTargetButton { "Cab" };
    juce::Label loadIntoLabel;

    class TreeContentComponent;
    TreeContentComponent& getTreeContent() noexcept { return *treeContent; }
    juce::Viewport& getTreeViewport() noexcept { return treeViewport; }

    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    class ScanThread;

    void appendExpandedRows (const std::vector<TreeNode>& nodes, int depth);
    void appendFilteredRows (const std::vector<TreeNode>& nodes, int depth, const juce::String& filter);
    bool nodeMatchesSearch (const TreeNode& node, const juce::String& filter) const;
    VisibleRow makeRow (const TreeNode& node, int depth, bool expanded) const;
    void sizeTreeContent();
    void updateScanner();
    void styleMutedButton (juce::Button& button, juce::Colour colour);
    void styleScrollBar();

    Tone3000::Controller& controller;
    juce::CriticalSection stateLock;
    juce::File rootDirectory;
    std::set<std::string> expandedDirectories;
    Tone3000::LocalBrowserTarget loadTarget = 0;
    bool autoLoadOnClick = true;
    bool folderDragHover = false;
    juce::String searchText;
    juce::String selectedPath;
    std::vector<TreeNode> tree;
    std::vector<VisibleRow> rows;
    juce::Viewport treeViewport;
    std::unique_ptr<TreeContentComponent> treeContent;
    std::unique_ptr<ScanThread> scanThread;
    std::unique_ptr<juce::FileChooser> folderChooser;

    friend class ScanThread;
    JUCE_DECLARE_WEAK_REFERENCEABLE (LocalBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalBrowserComponent)
};

} // namespace Karvo::Pelorin::ToneBrowser
