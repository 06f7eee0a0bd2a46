/*
 * Draws the owner's rows and turns mouse and key input into calls to its selectRow,
 * toggleExpansion and activateRow. It holds no row data: the handlers read getRows() anew, and the
 * owner may rebuild that list in the middle of one, so a row needed afterwards is copied. Rows
 * share one fixed height, so a y position gives the index by division. mouseDown remembers the
 * pressed row, and then either mouseDrag turns the press into a file drag or mouseUp turns it into
 * a click.
 */
#include "ui/browser/LocalBrowserTreeContent.h"

#include "ui/browser/PointerPressTracking.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
juce::Colour kindAccent (int kind)
{
    switch (kind)
    {
        case LocalBrowserComponent::folderEntry: return Theme::pick (0xFFFF941F, 0xFFC86400);
        case LocalBrowserComponent::impulseEntry: return Theme::pick (0xFFFF7AA8, 0xFFCC3F73);
        case LocalBrowserComponent::modelEntry: return Theme::pick (0xFF64D683, 0xFF23854B);
        default: break;
    }
    return Theme::mutedText.get();
}
} // namespace

LocalBrowserComponent::TreeContentComponent::TreeContentComponent (LocalBrowserComponent& o) : owner (o)
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

// Row 2 covers y from 56 to 83, so y = 60 gives 60 / 28 = 2. Negative values are caught first
// because integer division rounds towards zero: -5 / 28 is 0 and would hit the first row.
int LocalBrowserComponent::TreeContentComponent::rowAt (int y) const
{
    if (y < 0)
        return -1;
    const int index = y / rowHeight;
    return index < (int) owner.getRows().size() ? index : -1;
}

// The owner keeps a path and not an index, so the row is looked up anew; -1 means that none is
// selected.
int LocalBrowserComponent::TreeContentComponent::selectedIndex() const
{
    const auto& selected = owner.getSelectedPath();
    if (selected.isEmpty())
        return -1;
    const auto& rows = owner.getRows();
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].file.getFullPathName() == selected)
            return i;
    return -1;
}

void LocalBrowserComponent::TreeContentComponent::paint (juce::Graphics& g)
{
    const auto& rows = owner.getRows();
    const int selected = selectedIndex();
    const bool focused = hasKeyboardFocus (true);

    // Focused with no row selected, the ring goes round the shown part of the tree, so a
    // keyboard user sees where the focus is before Down selects the first row.
    if (focused && selected < 0)
        if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
            Theme::paintFocusOutline (g, viewport->getViewArea().toFloat(), 6.0f, true);

    if (rows.empty())
        return;
    const auto window = Theme::window.get();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const int top = rowHeight * i;
        const auto accent = kindAccent (row.kind);
        const bool strong = i == selected && focused;
        // A selection without the focus gets the same faint fill as a hovered row.
        const bool weak = (i == selected && ! focused) || (i != selected && i == hoveredRow);
        const juce::Rectangle<float> box (2.0f, (float) top + 1, (float) juce::jmax (getWidth() - 4, 0), 26.0f);
        if (strong || weak)
        {
            g.setColour (window.interpolatedWith (accent, strong ? 0.24f : 0.14f));
            g.fillRoundedRectangle (box, 5.0f);
        }
        if (strong)
            Theme::paintFocusOutline (g, box, 4.0f, true);

        // At width 300 and depth 2, available is 284, indent 36 and textX 60. A file's badge takes
        // 38 and the gap 4, which puts its name at 104 with a width of 186; a folder's name starts
        // at 62 with a width of 228, so both end at 290. Each part takes at most what is left, so
        // in a narrow tree the name shrinks to nothing and no width turns negative.
        const int available = juce::jmax (getWidth() - 16, 0);
        const int indent = juce::jmin (row.depth * 18, available);
        int rest = available - indent;
        const int cw = juce::jmin (rest, 16);
        int textX = indent + cw + 8;
        rest -= cw;

        if (row.isDirectory)
        {
            // The centre, 52 at depth 2, lies in the middle of the 16 pixels that mouseUp takes as
            // the chevron's click area, 44 to 59; the two must change together.
            const float cx = (float) indent + 8 + (float) cw / 2, cy = (float) top + 14;
            juce::Path chevron;
            if (row.isExpanded)
            {
                chevron.startNewSubPath (cx - 5, cy - 3);
                chevron.lineTo (cx, cy + 3.8f);
                chevron.lineTo (cx + 5, cy - 3);
            }
            else
            {
                chevron.startNewSubPath (cx - 2.8f, cy - 5.8f);
                chevron.lineTo (cx + 3.4f, cy);
                chevron.lineTo (cx - 2.8f, cy + 5.8f);
            }
            g.setColour (accent.withAlpha ((juce::uint8) 0xE0));
            g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else if (row.kind == modelEntry || row.kind == impulseEntry)
        {
            const int bw = juce::jmin (rest, 38);
            rest -= bw;
            const int inner = juce::jmax (bw - 8, 0);
            const int gap = juce::jmin (rest, 4);
            const juce::Rectangle<float> badge ((float) textX + 4, (float) top + 6, (float) inner, 16.0f);
            // A file that the current target cannot take keeps its row, with a paler badge and
            // name.
            g.setColour (window.interpolatedWith (accent, row.isLoadable ? 0.22f : 0.1f));
            g.fillRoundedRectangle (badge, 4.0f);
            g.setColour (accent.withAlpha ((juce::uint8) (row.isLoadable ? 0xC2 : 0x5C)));
            g.drawRoundedRectangle ((float) textX + 4.5f, (float) top + 6.5f, (float) juce::jmax (inner - 1, 0), 15.0f, 4.0f, 1.0f);
            g.setColour (accent.brighter (0.24f).withAlpha ((juce::uint8) (row.isLoadable ? 0xE0 : 0x70)));
            g.setFont (Theme::makeFont (0, juce::Font::bold));
            g.drawFittedText (row.kind == modelEntry ? "NAM" : "IR", badge.toNearestInt(), juce::Justification::centred, 1);
            textX += bw + gap;
            rest -= gap;
        }

        g.setColour (row.isDirectory || row.isLoadable ? Theme::text.get() : Theme::pick (0x8A918A7A, 0x8A6F7B8A));
        g.setFont (Theme::makeFont (1, row.isDirectory ? juce::Font::bold : juce::Font::plain));
        g.drawFittedText (row.file.getFileName(), { textX + 2, top, juce::jmax (rest - 4, 0), rowHeight }, juce::Justification::centredLeft, 1);
    }
}

void LocalBrowserComponent::TreeContentComponent::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

void LocalBrowserComponent::TreeContentComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
}

void LocalBrowserComponent::TreeContentComponent::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    pressedRow = rowAt (e.y);
    grabKeyboardFocus();
}

void LocalBrowserComponent::TreeContentComponent::mouseDrag (const juce::MouseEvent& e)
{
    // The row index is checked again because a scan result may have shortened the list since the
    // press.
    if (dragStarted || juce::roundToInt (e.getPosition().getDistanceFrom (e.getMouseDownPosition())) < 5
        || ! juce::isPositiveAndBelow (pressedRow, (int) owner.getRows().size()))
        return;
    // Set before the test below, so a drag from a row that cannot be dragged out still does not
    // count as a click on release.
    dragStarted = true;
    const auto& row = owner.getRows()[(size_t) pressedRow];
    if (! (row.isDirectory || row.isLoadable))
        return;
    // A callback, if set, takes the place of the system drag. The false tells the receiver that it
    // may copy the file but not move it.
    if (onExternalDragStarted)
        onExternalDragStarted (row.file);
    else
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ row.file.getFullPathName() }, false, this);
}

void LocalBrowserComponent::TreeContentComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
    {
        dragStarted = false;
        pressedRow = -1;
        return;
    }
    // Catches a drag that began outside the rows, for which mouseDrag leaves dragStarted unset,
    // and a pointer that went away and came back.
    if (juce::roundToInt (e.getPosition().getDistanceFrom (e.getMouseDownPosition())) >= 5 || e.mouseWasDraggedSinceMouseDown())
    {
        pressedRow = -1;
        return;
    }
    const int index = rowAt (e.y);
    const int pressed = pressedRow;
    pressedRow = -1;
    if (index < 0 || index != pressed)
        return;

    // A copy, since toggleExpansion rebuilds the list before it returns.
    const auto row = owner.getRows()[(size_t) index];
    if (row.isDirectory)
    {
        const int chevronLeft = row.depth * 18 + 8;
        if (e.x >= chevronLeft && e.x < chevronLeft + 16)
        {
            owner.selectRow (index, false);
            owner.toggleExpansion (row);
        }
        else if (e.getNumberOfClicks() >= 2 || owner.getAutoLoadOnClick())
        {
            // activateRow is called directly, so a click on a folder that is already selected
            // loads it again; a single click on a file goes through selectRow, which skips the
            // selected row.
            owner.selectRow (index, false);
            owner.activateRow (row);
        }
        else
        {
            owner.selectRow (index, false);
        }
        return;
    }
    if (e.getNumberOfClicks() >= 2)
    {
        // Selecting without activating and then activating makes a double click load the file even
        // with auto-load off, or when the first click has already selected the row.
        owner.selectRow (index, false);
        owner.activateRow (row);
    }
    else
    {
        owner.selectRow (index, true);
    }
}

bool LocalBrowserComponent::TreeContentComponent::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey)
        return false;
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey && code != juce::KeyPress::leftKey
        && code != juce::KeyPress::rightKey && code != juce::KeyPress::returnKey)
        return false;

    switchKeyboardNavigationOn();
    const auto& rows = owner.getRows();
    const int selected = selectedIndex();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // With no selection, Up and Down both take the first row; if the list is empty, selectRow
        // rejects index 0. At the last of 5 rows Down is held at 4, which selectRow ignores as
        // already selected, so nothing loads again.
        if (selected < 0)
            owner.selectRow (0, true);
        else
            owner.selectRow (juce::jlimit (0, juce::jmax ((int) rows.size(), 1) - 1, selected + (code == juce::KeyPress::upKey ? -1 : 1)), true);
    }
    else if (selected >= 0)
    {
        const auto row = rows[(size_t) selected];
        if (code == juce::KeyPress::returnKey)
        {
            owner.activateRow (row);
        }
        else if (code == juce::KeyPress::rightKey)
        {
            if (row.isDirectory)
                owner.toggleExpansion (row);
        }
        else if (row.isDirectory && row.isExpanded)
        {
            owner.toggleExpansion (row);
        }
        else
        {
            // Left on a file or a closed folder goes to the parent's row: /r/Amps/Clean.nam gives
            // /r/Amps. A top-level row stays selected, as its parent is the root, which has no
            // row.
            const auto path = row.file.getFullPathName();
            const auto parent = path.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
            if (parent.isNotEmpty() && ! parent.equalsIgnoreCase (owner.getRootDirectory().getFullPathName()))
                for (int i = 0; i < (int) rows.size(); ++i)
                    if (rows[(size_t) i].file.getFullPathName() == parent)
                    {
                        owner.selectRow (i, true);
                        break;
                    }
        }
    }
    repaint();
    // The five keys count as used even when nothing changed, so they do not go on to a parent
    // component.
    return true;
}

} // namespace Karvo::Pelorin::ToneBrowser
