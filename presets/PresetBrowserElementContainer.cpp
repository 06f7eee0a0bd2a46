/*
 * Turns the flat list of preset files into a tree of rows and lays the tree out as one column. The
 * tree gives order and nesting, while the `expanded` flags decide which rows take up space. A
 * rebuild saves those flags, creates the rows, sorts them and lays them out, in that order. Height
 * measuring and layout walk the tree by the same rule, so a change to one needs the same change in
 * the other.
 */
#include "presets/PresetBrowserElementContainer.h"

#include "presets/PresetFolderScan.h"
#include "presets/Presets.h"
#include "ui/Theme.h"

namespace BrixPresetMenu::PresetBrowser
{
namespace
{

// Also looks inside closed folders, so a folder left open within a closed one is remembered too.
void collectExpanded (const Element& node, juce::StringArray& paths)
{
    for (const auto* child : node.children)
    {
        if (! child->isFolder())
            continue;

        if (child->expanded)
            paths.add (child->file.getFullPathName());

        collectExpanded (*child, paths);
    }
}

// Folders first, then presets; within each, natural name order ignoring case. The
// exchange sort is stable: an entry moves before its neighbour only when strictly smaller.
void sortElements (Element& node)
{
    for (auto* child : node.children)
        if (child->isFolder())
            sortElements (*child);

    auto& rows = node.children;
    const auto smaller = [] (const Element* a, const Element* b) {
        return a->file.getFileNameWithoutExtension().compareNatural (b->file.getFileNameWithoutExtension(), false) < 0;
    };

    // Each pass brings the smallest remaining row to position `pass`: C, A, B becomes A, C, B
    // after the first and A, B, C after the second.
    for (int pass = 0; pass < rows.size(); ++pass)
        for (int i = rows.size() - 1; i > pass; --i)
            if (smaller (rows.getUnchecked (i), rows.getUnchecked (i - 1)))
                rows.swap (i, i - 1);

    // Moves each folder up behind the folders already placed, which keeps the name order in both
    // groups. With presets A and C and folders B and D, the order A B C D becomes B A C D, then B
    // D A C.
    int nextFolderSlot = 0;

    for (int i = 0; i < rows.size(); ++i)
        if (rows.getUnchecked (i)->isFolder())
            rows.move (i, nextFolderSlot++);
}

bool findPath (Element& node, const juce::File& file, juce::Array<Element*>& path)
{
    for (auto* child : node.children)
    {
        if (child->file == file)
        {
            path.add (child);
            return true;
        }

        if (child->file.isDirectory())
        {
            // The path serves as a stack: a folder is added before its content is searched and
            // taken off again when the file is not there.
            path.add (child);

            if (findPath (*child, file, path))
                return true;

            path.removeLast();
        }
    }

    return false;
}

// Entries of the folder itself that are not hidden, counted up to two.
int countVisibleEntriesUpToTwo (const juce::File& folder)
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        juce::ignoreUnused (entry);

        // The caller only asks whether there is exactly one entry, so a large folder need not be
        // read to its end.
        if (++count >= 2)
            break;
    }

    return count;
}

} // namespace

ElementContainer::ElementContainer (Presets& ownerToUse)
    : owner (ownerToUse),
      root (ownerToUse.getPresetsFolder(), &ownerToUse)
{
    setWantsKeyboardFocus (true);
}

ElementContainer::~ElementContainer() = default;

juce::StringArray ElementContainer::collectExpandedFolders() const
{
    juce::StringArray paths;
    collectExpanded (root, paths);
    return paths;
}

void ElementContainer::rebuildElements()
{
    // Must come before the rows are cleared, since the open state lives only in them.
    const auto saved = collectExpandedFolders();
    root.children.clear();
    const auto& folder = owner.getPresetsFolder();

    for (const auto& file : PresetFolderScan::listPresetFiles (folder, owner.getFileExtension()))
    {
        const auto parts = juce::StringArray::fromTokens (file.getRelativePathFrom (folder), "/", "");
        Element* node = &root;

        // The last part is the preset itself, so only the parts before it become folder rows.
        // "Bass/Warm/Deep.pelorinpreset" passes through Bass and Warm, and the preset row goes
        // into Warm.
        for (int i = 0; i < parts.size() - 1; ++i)
        {
            Element* next = nullptr;

            // A folder row made for an earlier preset is used again, so two presets in Bass share
            // one row.
            for (auto* child : node->children)
                if (child->isFolder() && child->file.getFileName() == parts[i])
                    next = child;

            if (next == nullptr)
            {
                next = node->children.add (std::make_unique<Element> (node->file.getChildFile (parts[i]), &owner));
                addAndMakeVisible (next);
            }

            next->expanded = saved.contains (next->file.getFullPathName());
            node = next;
        }

        addAndMakeVisible (node->children.add (std::make_unique<Element> (file, &owner)));
    }

    sortElements (root);

    // When no folder was open and the preset folder holds a single visible entry, that entry
    // starts open. Any second visible entry on disk prevents this, even one that is no preset.
    if (saved.isEmpty() && countVisibleEntriesUpToTwo (folder) == 1 && ! root.children.isEmpty())
        root.children.getFirst()->expanded = true;

    resized();
}

int ElementContainer::getRowHeight() const
{
    // Rounds down to whole pixels: a scale of 1.33 gives 26.
    return (int) (Element::rowHeightAtScale1 * owner.getBrowserScale());
}

int ElementContainer::measureContentHeight() const
{
    const float step = Element::rowHeightAtScale1 * owner.getBrowserScale();
    // Starts with the spare row. With three visible rows at scale 1 the result is 20 + 20 + 60 =
    // 100.
    int height = getRowHeight();

    const std::function<void (const Element&)> addVisible = [&] (const Element& node) {
        for (const auto* child : node.children)
        {
            // Cutting off the fraction at every step adds the same whole height that the layout
            // gives a row: at scale 1.33 the sum runs 26, 52, 78. Rounding only at the end would
            // drift away from the rows.
            height = (int) ((float) height + step);

            if (child->isFolder() && child->expanded)
                addVisible (*child);
        }
    };

    height = (int) ((float) height + step); // the root
    addVisible (root);
    return height;
}

juce::Array<Element*> ElementContainer::findElementPath (const juce::File& file)
{
    juce::Array<Element*> path;

    if (! findPath (root, file, path))
        path.clear();

    return path;
}

void ElementContainer::layoutElements (Element& node, juce::Rectangle<int>& area)
{
    const int rowHeight = getRowHeight();

    for (auto* child : node.children)
    {
        // `area` is shared through the recursion, so the rows of an open folder use up space and
        // push its later siblings down. Once it is used up, further rows get height 0.
        child->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
        child->repaint();

        if (! child->isFolder())
            continue;

        if (child->expanded)
        {
            layoutElements (*child, area);
        }
        else
        {
            // Hidden rows get no size, so they can be neither seen nor clicked.
            juce::Rectangle<int> none (area.getX(), area.getY(), 0, 0);
            // The rows below are children of the container, not of the folder row, so closing the
            // folder does not hide them. The empty area is passed on to every level, even through
            // folders that are open inside this one.
            layoutElements (*child, none);
        }
    }
}

void ElementContainer::resized()
{
    auto area = getLocalBounds();
    layoutElements (root, area);
}

void ElementContainer::paintOverChildren (juce::Graphics& g)
{
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        Karvo::Pelorin::Theme::paintFocusOutline (g, viewport->getViewArea().toFloat().reduced (2.0f), 6.0f, hasKeyboardFocus (false));
}

void ElementContainer::visibilityChanged()
{
    // Focus can be taken only while on screen; the arrow keys need it to arrive here.
    if (isShowing() || isOnDesktop())
        grabKeyboardFocus();
}

bool ElementContainer::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Arrow keys with a modifier are left for others to handle.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        owner.loadNextPreset();
        // Reporting the key as used keeps the surrounding viewport from scrolling on it as well.
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        owner.loadPreviousPreset();
        return true;
    }

    return false;
}

} // namespace BrixPresetMenu::PresetBrowser
