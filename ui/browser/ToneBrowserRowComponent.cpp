/*
 * Builds, lays out and handles input for one tone, shown as a list row, a grid card or an opened
 * overlay card. Data comes in as a RowData through the constructor or refresh(), and relayout()
 * then derives the visibility and bounds of the child controls from it. The model lines are not
 * components: only an invisible-when-unused focus button stands on each, and layout, hit testing
 * and repainting share the same line geometry and scroll position. User actions leave through the
 * callbacks in RowData, and their results come back with the next refresh().
 */
#include "ui/browser/ToneBrowserRowComponent.h"

#include "ui/browser/ModelListPainting.h"
#include "ui/browser/PointerPressTracking.h"
#include "ui/browser/RowPainters.h"
#include "ui/browser/ToneBrowserRowControls.h"
#include "ui/Theme.h"

#include "PelorinThemeBinaryData.h"

namespace Karvo::Pelorin::ToneBrowser
{
using Tone3000::Model;
using Tone3000::ModelDownloadState;

namespace
{
// The colour is baked into the drawable, so each colour needs its own copy. The replacement finds
// only parts that are pure black in the SVG. Null comes back if the data cannot be read as an
// image.
std::unique_ptr<juce::Drawable> makeTrashIcon (juce::Colour colour)
{
    auto icon = juce::Drawable::createFromImageData (PelorinThemeBinaryData::trash_svg, (size_t) PelorinThemeBinaryData::trash_svgSize);
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);
    return icon;
}

// Spinners begin at rest; the layout methods start and stop them to match the tone's state.
void setupSpinner (FrameSpinnerComponent& spinner)
{
    spinner.trackColour = Theme::pick (0x8F29302E, 0x8FB6C0CE);
    spinner.arcColour = Theme::accent.get();
    spinner.setSpinning (false);
}
} // namespace

// The data comes first and relayout() last, because relayout() reads the data and dereferences
// every control created in between.
ToneBrowserRowComponent::ToneBrowserRowComponent (RowData data)
{
    takeData (std::move (data));
    removeIcon = makeTrashIcon (Theme::mutedText.get());
    removeIconHover = makeTrashIcon (juce::Colour (0xFFD57A70));

    setupSpinner (modelsSpinner);
    // addChildComponent() leaves a child hidden, unlike addAndMakeVisible(). Each control appears
    // only when a layout method finds a reason to show it.
    addChildComponent (modelsSpinner);

    favoriteButton = std::make_unique<FavoriteToggleButton>();
    favoriteButton->onClick = [this]
    {
        if (! isSignedIn || ! onFavoriteChanged)
            return;
        // The button flips at once, before the callback, so a refresh made by the callback has the
        // last word. `tone.favorited` is not touched here: the next layout sets the button from it
        // again.
        const bool value = ! favoriteButton->getToggleState();
        favoriteButton->setToggleState (value, juce::dontSendNotification);
        onFavoriteChanged (value);
    };
    addChildComponent (*favoriteButton);
    setupSpinner (favoriteSpinner);
    addChildComponent (favoriteSpinner);

    expansionButton = std::make_unique<ExpansionToggleButton>();
    expansionButton->onClick = [this]
    {
        // Only asks for the change. The button's state follows tone.modelsExpanded when relayout()
        // runs with new data.
        if (onToggleModels)
            onToggleModels();
    };
    addChildComponent (*expansionButton);

    overlayCloseButton = std::make_unique<OverlayCloseButton>();
    overlayCloseButton->onClick = [this]
    {
        if (! isOverlayCard)
            return;
        // Without a close callback the card falls back to onActivate, the same choice that
        // closeOrActivate() makes for the keys.
        if (onCloseOverlay)
            onCloseOverlay();
        else if (onActivate)
            onActivate();
    };
    scrollbarFocus = std::make_unique<ModelListScrollbarFocusComponent>();
    addChildComponent (*overlayCloseButton);
    addChildComponent (*scrollbarFocus);

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    relayout();
}

// Defined here because the unique_ptr members need the complete control types from
// ToneBrowserRowControls.h to delete them.
ToneBrowserRowComponent::~ToneBrowserRowComponent() = default;

// Replaces every callback, so one left empty in the new data is gone from the row, and with it the
// control that depends on it: no onToggleModels, for example, means no expansion button.
void ToneBrowserRowComponent::takeData (RowData data)
{
    tone = std::move (data.tone);
    isGrid = data.isGrid;
    // An overlay card needs isGrid set as well: the list bounds, the line positions and the scroll
    // limit test both flags.
    isOverlayCard = data.isOverlayCard;
    isSignedIn = data.isSignedIn;
    models = std::move (data.models);
    onActivate = std::move (data.onActivate);
    onToggleModels = std::move (data.onToggleModels);
    onCloseOverlay = std::move (data.onCloseOverlay);
    onFavoriteChanged = std::move (data.onFavoriteChanged);
    onModelChosen = std::move (data.onModelChosen);
    onModelRemoveRequested = std::move (data.onModelRemoveRequested);
}

void ToneBrowserRowComponent::refresh (RowData data)
{
    takeData (std::move (data));
    // The old index may point at another model or past the end. The scroll position is kept on
    // purpose of continuity and only limited to the new content by
    // syncEmbeddedModelFocusButtons().
    hoveredModelLine = -1;
    relayout();
    repaint();
}

juce::Button& ToneBrowserRowComponent::getFavoriteButton() { return *favoriteButton; }
juce::Button& ToneBrowserRowComponent::getExpansionButton() { return *expansionButton; }
juce::Button& ToneBrowserRowComponent::getOverlayCloseButton() { return *overlayCloseButton; }
juce::Component& ToneBrowserRowComponent::getScrollbarFocus() { return *scrollbarFocus; }

// Returns null for an index without a button. The button returned may be hidden, since spare ones
// stay in the vector after the list has shrunk.
juce::Button* ToneBrowserRowComponent::getModelFocusButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) modelFocusButtons.size()) ? modelFocusButtons[(size_t) index].get() : nullptr;
}

juce::String ToneBrowserRowComponent::formatArchitectureLabel (const Model& model) { return ToneBrowser::formatArchitectureLabel (model); }
juce::String ToneBrowserRowComponent::formatModelSizeLabel (const Model& model) { return ToneBrowser::formatModelSizeLabel (model); }

// Joins only the parts that exist, so no separator is left dangling. Of the tags just the first is
// used: tags "clean" and "jazz" with 12 downloads and nothing else give "clean  |  12 downloads".
juce::String ToneBrowserRowComponent::buildMetaLine (const Tone3000::Tone& t)
{
    juce::StringArray parts;
    if (t.manual)
        parts.add ("Manual");
    if (t.userName.isNotEmpty())
        parts.add (t.userName);
    if (! t.makes.isEmpty())
        parts.add (t.makes.joinIntoString (", "));
    if (! t.tags.isEmpty())
        parts.add (t.tags[0]);
    if (t.downloadsCount > 0)
        parts.add (juce::String (t.downloadsCount) + " downloads");
    return parts.joinIntoString ("  |  ");
}

// Signed out, the button still appears for a tone that is a favourite or is syncing, but then only
// as a mark: layoutFavoriteControls() makes it interactive for signed-in users alone. Ids below 1
// never get one.
bool ToneBrowserRowComponent::isFavoriteShown() const
{
    return tone.id >= 1 && onFavoriteChanged && (isSignedIn || tone.favorited || tone.favoriteSyncInProgress);
}

// Returns whether a callback ran, which keyPressed() passes on as "key used".
bool ToneBrowserRowComponent::closeOrActivate()
{
    if (isOverlayCard && onCloseOverlay)
    {
        onCloseOverlay();
        return true;
    }
    if (onActivate)
    {
        onActivate();
        return true;
    }
    return false;
}

// Layout -----------------------------------------------------------------------------------

void ToneBrowserRowComponent::relayout()
{
    layoutModelsSpinner();
    layoutFavoriteControls();
    // An empty rectangle is how getExpansionButtonBounds() says that there is no button.
    const auto r = getExpansionButtonBounds();
    const bool show = r.getWidth() > 0 && r.getHeight() != 0;
    expansionButton->setVisible (show);
    expansionButton->setEnabled (show);
    expansionButton->setToggleState (tone.modelsExpanded, juce::dontSendNotification);
    expansionButton->setBounds (r);
    // Also ends in layoutOverlayControls(), so the close button and scroll bar need no call of
    // their own here.
    syncEmbeddedModelFocusButtons();
}

juce::Rectangle<int> ToneBrowserRowComponent::getExpansionButtonBounds() const
{
    if (isOverlayCard || ! onToggleModels)
        return {};
    const int w = getWidth(), h = getHeight();
    if (! isGrid)
    {
        const int innerW = juce::jmax (w - 20, 0);
        // Only the top 58 pixels count, so the button stays in place when the row grows to show
        // its models.
        const int contentH = juce::jmax (juce::jmin (h, 58) - 14, 0);
        int slotX, slotW;
        if (! isFavoriteShown())
        {
            slotW = juce::jmin (innerW, 28);
            slotX = innerW - slotW + 10;
        }
        else
        {
            // The 58 pixels hold 26 for the favourite button, a gap of 6 and 26 for this one. A
            // row 400 wide and 58 high gives slotX 332 and slotW 26, so the button is at x 330, y
            // 16 and ends at 360, 6 before the favourite button at 366. Without a favourite it
            // moves to x 361.
            const int s = juce::jmin (innerW, 58);
            slotX = innerW - s + 10;
            slotW = juce::jmax (s - 32, 0);
        }
        return { slotX + (slotW - 30) / 2, (contentH - 26) / 2 + 7, 30, 26 };
    }
    const int innerW = juce::jmax (w - 32, 0);
    // Centred under the column of up to 62 pixels at the card's left: for full width x is 32, so
    // the button's middle is at 47, as is that of the column from 16 to 78.
    return { juce::jmin (innerW, 62) / 2 + 1, juce::jmax (h - 76, 0) / 2 + 63, 30, 26 };
}

void ToneBrowserRowComponent::layoutModelsSpinner()
{
    const bool loading = tone.modelsLoading;
    modelsSpinner.setVisible (loading);
    modelsSpinner.setSpinning (loading);
    if (! loading)
        return;

    const int w = getWidth(), h = getHeight();
    if (isOverlayCard)
    {
        const int innerH = juce::jmax (h - 32, 0);
        const int band = juce::jmin (innerH, 104);
        const int listH = innerH - band;
        // With models present the spinner follows the last line and scrolls with the list, hence
        // the subtraction of modelListScroll. With none it is centred in the empty list area.
        if (! models.isEmpty())
            modelsSpinner.setBounds ((juce::jmax (w - 36, 40) - 190) / 2 + 38, band + 31 + lineHeight * models.size() - modelListScroll, 28, 28);
        else
            modelsSpinner.setBounds ((juce::jmax (w - 36, 24) - 174) / 2 + 30, (juce::jmax (listH, 24) - 52) / 2 + band + 28, 28, 28);
    }
    else if (isGrid)
    {
        const int innerW = juce::jmax (w - 32, 0), innerH = juce::jmax (h - 28, 0);
        // Each slice takes at most what the ones before it have left, so a card that is too small
        // yields zero sizes and never negative ones. With enough room the slices are 62 and 14
        // across and 16, 6, 32 and 2 down, which puts the spinner at x 92, y 70.
        const int artW = juce::jmin (innerW, 62);
        const int gap = juce::jmin (innerW - artW, 14);
        const int b = juce::jmin (innerH, 16);
        const int g1 = juce::jmin (innerH - b, 6);
        const int t = juce::jmin (innerH - b - g1, 32);
        const int g2 = juce::jmin (innerH - b - g1 - t, 2);
        modelsSpinner.setBounds (artW + gap + 16, 14 + b + g1 + t + g2, juce::jmin (innerW - artW - gap, 22), 22);
    }
    else
    {
        const auto r = getExpansionButtonBounds();
        // Sits 4 pixels left of the expansion button and centred on it: a button at 330, 16 puts
        // it at 306, 19. A row without that button has no place for it.
        if (! r.isEmpty())
            modelsSpinner.setBounds (r.getX() - 24, r.getY() + r.getHeight() / 2 - 10, 20, 20);
        else
            modelsSpinner.setBounds ({});
    }
}

void ToneBrowserRowComponent::layoutFavoriteControls()
{
    const bool shown = isFavoriteShown();
    favoriteButton->setVisible (shown);
    favoriteButton->setEnabled (shown);
    const bool interactive = shown && isSignedIn;
    // Focus, cursor and repaint are touched only when the value flips, since this runs on every
    // layout.
    if (interactive != favoriteButton->favoriteInteractive)
    {
        favoriteButton->favoriteInteractive = interactive;
        favoriteButton->setWantsKeyboardFocus (interactive);
        favoriteButton->setMouseCursor (interactive ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        favoriteButton->repaint();
    }
    // The data decides here, whatever a click has set meanwhile.
    favoriteButton->setToggleState (tone.favorited, juce::dontSendNotification);

    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> bounds;
    if (shown)
    {
        if (isOverlayCard)
        {
            const int innerW = juce::jmax (w - 36, 0), innerH = juce::jmax (h - 32, 0);
            const int headerH = juce::jmin (innerH, 92);
            const int s = juce::jmin (innerW, 44);
            const int a = juce::jmin (innerH, 28);
            // Shares its column with the close button: in a card 400 wide both have x 348, the
            // close button from y 16 to 40 and this one from 44 to 68.
            bounds = { innerW - s + (s - 24) / 2 + 18, 16 + a - (24 - juce::jmin (headerH - a, 24)) / 2, 24, 24 };
        }
        else if (isGrid)
        {
            const int i = juce::jmax (w - 20, 0);
            const int s = juce::jmin (i, 26);
            bounds = { i - s + (s - 22) / 2 + 10, 10 + (juce::jmin (juce::jmax (h - 20, 0), 26) - 22) / 2, 22, 22 };
        }
        else
        {
            const int innerW = juce::jmax (w - 20, 0);
            const int contentH = juce::jmax (juce::jmin (h, 58) - 14, 0);
            const int s = juce::jmin (innerW, 26);
            bounds = { innerW - s + (s - 22) / 2 + 10, (contentH - 22) / 2 + 7, 22, 22 };
        }
    }
    favoriteButton->setBounds (bounds);

    const bool syncing = shown && tone.favoriteSyncInProgress;
    favoriteSpinner.setVisible (syncing);
    favoriteSpinner.setSpinning (syncing);
    favoriteSpinner.setBounds (syncing ? juce::Rectangle<int> (bounds.getX() + (bounds.getWidth() - 18) / 2 - 22,
                                                                bounds.getY() + (bounds.getHeight() - 18) / 2, 18, 18)
                                       : juce::Rectangle<int>());
}

// Places the controls that only an opened card has; any other shape gets them hidden, disabled and
// with empty bounds, which keeps them out of the Tab order.
void ToneBrowserRowComponent::layoutOverlayControls()
{
    const int w = getWidth(), h = getHeight();
    const int innerW = juce::jmax (w - 36, 0), innerH = juce::jmax (h - 32, 0);
    const int band = juce::jmin (innerH, 104);
    const int listH = innerH - band;

    overlayCloseButton->setVisible (isOverlayCard);
    overlayCloseButton->setEnabled (isOverlayCard);
    if (isOverlayCard)
    {
        const int s = juce::jmin (innerW, 44);
        overlayCloseButton->setBounds ((s - 24) / 2 + innerW - s + 18, 16 - juce::jmax (24 - innerH, 0) / 2, 24, 24);
    }
    else
    {
        overlayCloseButton->setBounds ({});
    }

    // The bar is shown only if the lines, with loadingLine() counted among them, are taller than
    // the list.
    const bool overflow = isOverlayCard && ! models.isEmpty() && (models.size() + loadingLine()) * lineHeight > listH;
    scrollbarFocus->setVisible (overflow);
    scrollbarFocus->setEnabled (overflow);
    // A strip of up to 5 pixels at the list's right edge, 8 short of it at top and bottom. Raising
    // listH to at least 16 first keeps the height from going negative.
    scrollbarFocus->setBounds (overflow ? juce::Rectangle<int> (innerW - juce::jmin (innerW, 5) + 18, band + 24, juce::jmin (innerW, 5), juce::jmax (listH, 16) - 16)
                                        : juce::Rectangle<int>());
}

void ToneBrowserRowComponent::syncEmbeddedModelFocusButtons()
{
    const int count = models.size();
    const auto list = getModelListBounds();
    const int maximum = (isOverlayCard && count > 0) ? juce::jmax ((count + loadingLine()) * lineHeight - list.getHeight(), 0) : 0;
    // The models or the height may have changed since the last scroll, so the position is limited
    // before any line is placed by it.
    modelListScroll = modelListScroll < 0 ? 0 : juce::jmin (modelListScroll, maximum);

    int needed = 0;
    // Grid cards that are not opened show no lines, and without onModelChosen a line could not be
    // acted on, so neither needs buttons.
    if (onModelChosen && count > 0 && (isOverlayCard || (! isGrid && tone.modelsExpanded)))
        needed = count;

    // The vector only grows. Buttons left over from a longer list are hidden below and used again,
    // so pointers to them stay valid for the life of the row.
    while ((int) modelFocusButtons.size() < needed)
    {
        auto button = std::make_unique<EmbeddedModelFocusButton>();
        addChildComponent (*button);
        modelFocusButtons.push_back (std::move (button));
    }

    for (int i = 0; i < (int) modelFocusButtons.size(); ++i)
    {
        auto& button = *modelFocusButtons[(size_t) i];
        const bool visible = i < needed;
        button.setVisible (visible);
        button.setEnabled (visible);
        if (! visible)
        {
            button.setBounds ({});
            continue;
        }
        button.lineIndex = i;
        const auto& m = models.getReference (i);
        button.setName (m.name.isNotEmpty() ? m.name : "Model " + juce::String (m.id));
        button.setBounds (getModelLineBounds (i));
        // `false` keeps this from taking the keyboard focus, which would otherwise jump at every
        // layout.
        button.toFront (false);
    }
    layoutOverlayControls();
}

// The area the lines show through. An opened card 400 by 500 gives x 18, y 120, 364 by 364, below
// a header of 104. A list row 400 by 200 gives x 80, y 58, 312 by 134; at a height of 58 or less
// nothing is left and the list is empty.
juce::Rectangle<int> ToneBrowserRowComponent::getModelListBounds() const
{
    const int w = getWidth(), h = getHeight();
    if (isGrid && isOverlayCard)
    {
        const int innerH = juce::jmax (h - 32, 0);
        const int band = juce::jmin (innerH, 104);
        return { 18, 16 + band, juce::jmax (w - 36, 0), innerH - band };
    }
    const int left = juce::jmin (w, 72);
    const int top = juce::jmin (h, 58);
    const int r = h - top;
    return { left + 8, top, juce::jmax (w - left - 16, 0), juce::jmax (r - juce::jmin (r, 8), 0) };
}

// The result may lie partly or wholly outside the list once scrolled, so callers that need a
// visible line compare it with getModelListBounds().
juce::Rectangle<int> ToneBrowserRowComponent::getModelLineBounds (int index) const
{
    const auto list = getModelListBounds();
    const int scroll = (isGrid && isOverlayCard) ? modelListScroll : 0;
    return { list.getX() + 8, list.getY() + lineHeight * index - scroll, list.getWidth() - 16, lineHeight };
}

// The inverse of getModelLineBounds() in y. Testing the list first keeps the division from seeing
// a negative number, and -1 stands for outside the list or below the last line. The full list
// width counts, not just the 8-pixel inset lines.
int ToneBrowserRowComponent::modelIndexAt (juce::Point<int> p) const
{
    const auto list = getModelListBounds();
    if (! list.contains (p))
        return -1;
    const int scroll = (isGrid && isOverlayCard) ? modelListScroll : 0;
    const int i = (p.y - list.getY() + scroll) / lineHeight;
    return i < models.size() ? i : -1;
}

// removeButtonBoundsForLine() hands this to hitTestModelList(), so the sizes here decide where a
// click on the remove icon counts. The icons are plain pointers into this row: a style must not
// outlive it.
ModelListLineStyle ToneBrowserRowComponent::makeLineStyle() const
{
    ModelListLineStyle style;
    style.showRemoveButton = (bool) onModelRemoveRequested;
    style.drawBackground = true;
    style.removeIcon = removeIcon.get();
    style.removeIconHover = removeIconHover.get();
    style.minimumColumnsWidth = 118;
    style.insetX = 9;
    style.insetY = 5;
    style.nameFontHeight = 12.5f;
    style.badgeFontHeight = 10.0f;
    style.sizeChipFontHeight = 10.0f;
    return style;
}

// Only a downloaded model can be removed. Other lines, and indices out of range, give an empty
// rectangle, which contains no point.
juce::Rectangle<int> ToneBrowserRowComponent::removeButtonBoundsForLine (int index) const
{
    if (! juce::isPositiveAndBelow (index, models.size()) || models.getReference (index).downloadState != ModelDownloadState::downloaded)
        return {};
    const auto line = getModelLineBounds (index);
    return hitTestModelList (line, models.getReference (index), makeLineStyle());
}

bool ToneBrowserRowComponent::focusModelLine (int index)
{
    // Brings the buttons into line with the current scroll position before their bounds are
    // tested.
    syncEmbeddedModelFocusButtons();
    auto* button = getModelFocusButton (index);
    if (button == nullptr || ! button->isVisible() || ! button->isEnabled() || ! button->getWantsKeyboardFocus())
        return false;
    // A line that is not wholly visible is refused; this method doesn't scroll to it.
    if (! getModelListBounds().contains (button->getBounds()))
        return false;
    button->grabKeyboardFocus();
    button->repaint();
    return true;
}

// Uses the same sum as the limit in syncEmbeddedModelFocusButtons(), and the two must agree, or
// the next layout would move the list.
int ToneBrowserRowComponent::getMaxModelListScroll() const
{
    if (! (isGrid && isOverlayCard) || models.isEmpty())
        return 0;
    return juce::jmax ((models.size() + loadingLine()) * lineHeight - getModelListBounds().getHeight(), 0);
}

// Only stores the position. The focus buttons and the spinner move with the next layout.
void ToneBrowserRowComponent::setModelListScroll (int position)
{
    modelListScroll = (int) juce::jmin ((unsigned int) position, (unsigned int) getMaxModelListScroll());
}

void ToneBrowserRowComponent::scrollModelListBy (int delta)
{
    const int old = modelListScroll;
    modelListScroll = old + delta < 0 ? 0 : juce::jmin (old + delta, getMaxModelListScroll());
    // At either end nothing moves, so there is no layout and no repaint.
    if (modelListScroll == old)
        return;
    layoutModelsSpinner();
    syncEmbeddedModelFocusButtons();
    repaint (getModelListBounds().expanded (8, 2).getIntersection (getLocalBounds()));
}

void ToneBrowserRowComponent::resized() { relayout(); }
void ToneBrowserRowComponent::visibilityChanged() { relayout(); }
void ToneBrowserRowComponent::parentHierarchyChanged() { relayout(); }

// Pointer and keys -------------------------------------------------------------------------

void ToneBrowserRowComponent::repaintLine (int index)
{
    // Lines are 16 narrower than the list, so below 17 there is nothing to draw. An index of -1 is
    // let through by callers and ignored here, so mouseMove() can pass the old and new hover
    // unchecked.
    if (! juce::isPositiveAndBelow (index, models.size()) || getModelListBounds().getWidth() < 17)
        return;
    repaint (getModelLineBounds (index).expanded (1, 2).getIntersection (getLocalBounds()));
}

void ToneBrowserRowComponent::mouseMove (const juce::MouseEvent& e)
{
    const int i = modelIndexAt (e.getPosition());
    if (i == hoveredModelLine)
        return;
    const int old = hoveredModelLine;
    hoveredModelLine = i;
    repaintLine (old);
    repaintLine (i);
}

void ToneBrowserRowComponent::mouseEnter (const juce::MouseEvent& e)
{
    hoveredModelLine = modelIndexAt (e.getPosition());
    repaint();
}

void ToneBrowserRowComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredModelLine = -1;
    repaint();
}

void ToneBrowserRowComponent::mouseDown (const juce::MouseEvent&)
{
    // Recorded before the repaint, so anything the focused component draws from it is current.
    recordPointerPress();
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->repaint();
}

void ToneBrowserRowComponent::mouseUp (const juce::MouseEvent& e)
{
    // A drag, or a release 5 or more pixels from the press, is no click.
    if (e.mouseWasDraggedSinceMouseDown() || juce::roundToInt (e.getPosition().getDistanceFrom (e.getMouseDownPosition()) ) >= 5)
        return;

    // Lines are tried before the row itself, and only in the shapes that show them. If no line is
    // hit, or onModelChosen is empty, the click goes on to the row's own action.
    if ((! isGrid && tone.modelsExpanded) || isOverlayCard)
    {
        const int i = modelIndexAt (e.getPosition());
        if (i >= 0 && onModelChosen)
        {
            // A copy, with the remove area worked out up front: a callback may refresh the row and
            // replace `models` while the model is still in use.
            const auto m = models[i];
            const auto remove = removeButtonBoundsForLine (i);
            if (m.downloadState == ModelDownloadState::downloaded && onModelRemoveRequested && remove.contains (e.getPosition()))
            {
                onModelRemoveRequested (m);
            }
            else
            {
                focusModelLine (i);
                onModelChosen (m);
            }
            return;
        }
    }
    // A click beside the lines must not activate an opened card.
    if (isOverlayCard)
        return;

    // Cmd on macOS and Ctrl elsewhere opens the model list; without onToggleModels such a click
    // activates like a plain one.
    if (e.mods.isCommandDown() && onToggleModels)
        onToggleModels();
    else if (onActivate)
        onActivate();
}

void ToneBrowserRowComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isOverlayCard)
    {
        // The base class passes the wheel on to the parent, so the results scroll while the
        // pointer is over a row.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    const int maximum = models.size() * lineHeight - getModelListBounds().getHeight();
    if (maximum < 1)
        return;
    // A positive deltaY means up, hence the minus: 0.25 moves the list back by 30 pixels, and the
    // limits stop it at both ends.
    modelListScroll = juce::jlimit (0, maximum, modelListScroll - juce::roundToInt (wheel.deltaY * 120.0f));
    syncEmbeddedModelFocusButtons();
    const int innerW = juce::jmax (getWidth() - 36, 0), innerH = juce::jmax (getHeight() - 32, 0);
    const auto area = juce::Rectangle<int>::leftTopRightBottom (18, 16 + juce::jmin (innerH, 104), juce::jmin (getWidth(), innerW + 18),
                                                                juce::jmin (getHeight(), innerH + 16));
    if (! area.isEmpty())
        repaint (area);
}

bool ToneBrowserRowComponent::keyPressed (const juce::KeyPress& key)
{
    const bool escape = key == juce::KeyPress::escapeKey;
    // Return counts only while keyboardNavigationActive is set, with or without modifiers, whereas
    // Escape must come without any.
    const bool navigationReturn = key.getKeyCode() == juce::KeyPress::returnKey && keyboardNavigationActive;
    // An opened card closes on either key. False, here or below, lets the key travel on to the
    // parent, as Escape does from a row that is not opened.
    if (isOverlayCard)
        return (escape || navigationReturn) && closeOrActivate();
    if (navigationReturn && onActivate)
    {
        onActivate();
        return true;
    }
    return false;
}

} // namespace Karvo::Pelorin::ToneBrowser
