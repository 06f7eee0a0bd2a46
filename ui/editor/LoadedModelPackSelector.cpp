/*
 * Shows the selected model of a loaded pack as a label with two step arrows, and opens the whole
 * pack as a list in a call-out box. The owner hands in the pack through setSelection(), which
 * decides visibility and arrows and passes the new state to an open list. Clicks and keys go back
 * out through callbacks; the selector does not change the selected index itself, so a choice shows
 * once the owner sets a new selection. The popup works on its own copies of selection and
 * callbacks, and isAvailable() decides for label and list alike which models count.
 */
#include "LoadedModelPackSelector.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{

using Tone3000::LoadedModelPackSelection;
using Tone3000::Model;
using Tone3000::ModelDownloadState;

namespace
{

std::unique_ptr<juce::Drawable> trashIn (juce::Colour colour)
{
    // The colour is baked into the copy, so a change of theme colours needs new icons. The result
    // is null when the drawable cannot be made, which the list checks before drawing it.
    auto icon = makeThemeDrawable (PelorinThemeBinaryData::trash_svg, PelorinThemeBinaryData::trash_svgSize);
    return icon == nullptr ? nullptr : recolouredCopy (*icon, { { 0xFF000000, colour } });
}

juce::String modelLabel (const Model& model)
{
    return model.name.isNotEmpty() ? model.name : "Model " + juce::String (model.id);
}

juce::String stateText (const Model& model)
{
    switch (model.downloadState)
    {
        case ModelDownloadState::downloaded: return "Downloaded";
        case ModelDownloadState::downloading: return "Downloading";
        case ModelDownloadState::loading: return "Loading";
        case ModelDownloadState::error: return "Error";
        // Leaves the switch for the return below, which also covers a value that has no case here.
        case ModelDownloadState::notDownloaded: break;
    }

    return "Not Downloaded";
}

} // namespace

// The list inside the call-out: one 36-pixel row per model, hover and keyboard highlight,
// a remove icon per row when models can be removed.
class LoadedModelPackSelector::ModelListContent : public juce::Component
{
public:
    ModelListContent (LoadedModelPackSelection s, std::function<void (int)> pick, std::function<void (const Model&)> remove,
                      const juce::Drawable* trash, const juce::Drawable* trashHover)
        : selection (std::move (s)), onPick (std::move (pick)), onRemove (std::move (remove)), icon (trash), hoverIcon (trashHover)
    {
        setWantsKeyboardFocus (true);
        highlightFirstAvailable();
    }

    void setSelection (LoadedModelPackSelection s)
    {
        // Remembers the highlighted model by id, because its row can move when the pack changes;
        // -1 stands for no highlight.
        const std::int64_t highlightedId = juce::isPositiveAndBelow (highlighted, selection.models.size()) ? selection.models[highlighted].id : -1;
        selection = std::move (s);
        hovered = hoveredRemove = -1;
        // Sets the fallback first; the loop then overrides it if the remembered model is still
        // listed. That model may have become unavailable meanwhile, in which case choose() ignores
        // it.
        highlightFirstAvailable();

        for (int i = 0; i < selection.models.size(); ++i)
            if (highlightedId >= 0 && selection.models[i].id == highlightedId)
                highlighted = i;

        repaint();
    }

    int getHighlighted() const noexcept { return highlighted; }
    const LoadedModelPackSelection& getSelection() const noexcept { return selection; }
    bool removable() const { return static_cast<bool> (onRemove); }

    // The row under a point and whether the point is on its remove icon.
    std::pair<int, bool> hitTestRow (juce::Point<int> p) const
    {
        const int row = p.y / rowHeight;

        // The sign of y is tested on its own because integer division rounds towards zero: y = -5
        // would give row 0.
        if (p.y < 0 || ! juce::isPositiveAndBelow (row, selection.models.size()))
            return { -1, false };

        // The clickable zone is the right 34 pixels of the row over its full height, a little more
        // than the 16-pixel icon, which starts 30 pixels from the edge.
        return { row, removable() && p.x >= getWidth() - 34 };
    }

    void clickAt (juce::Point<int> p)
    {
        const auto [row, onRemoveIcon] = hitTestRow (p);

        if (row < 0)
            return;

        if (onRemoveIcon)
        {
            // Removing does not dismiss the call-out, so the list stays open and can be updated by
            // setSelection().
            onRemove (selection.models[row]);
            return;
        }

        choose (row);
    }

    void paint (juce::Graphics& g) override
    {
        if (selection.models.isEmpty())
        {
            g.setColour (Theme::mutedText.get());
            g.setFont (Theme::makeFont (1, 0));
            g.drawText (selection.isLoading ? "Loading models" : "Pack models", getLocalBounds().reduced (12, 0), juce::Justification::centredLeft);
            return;
        }

        for (int i = 0; i < selection.models.size(); ++i)
        {
            const auto& model = selection.models.getReference (i);
            const juce::Rectangle<int> row (0, i * rowHeight, getWidth(), rowHeight);
            const bool available = isAvailable (model, selection);
            // The keyboard highlight is drawn only while the list has the focus; the hovered row
            // is lit regardless, so two rows can be lit at once.
            const bool lit = i == hovered || (hasKeyboardFocus (true) && i == highlighted);

            if (lit)
            {
                g.setColour (Theme::accent.get().withAlpha (0.16f));
                g.fillRoundedRectangle (row.toFloat().reduced (4.0f, 2.0f), 5.0f);
            }

            auto text = row.reduced (12, 0);

            // Keeps long names from running under the remove icon.
            if (removable())
                text.removeFromRight (30);

            const float alpha = available ? 1.0f : 0.45f;
            g.setColour ((i == selection.selectedIndex ? Theme::accent.get() : Theme::text.get()).withMultipliedAlpha (alpha));
            g.setFont (Theme::makeFont (2, i == selection.selectedIndex ? juce::Font::bold : 0));
            // Takes the upper part of the row off `text`, so the state line below gets what is
            // left: in a 36-pixel row the name uses the top 20, less 4 of padding, and the state
            // the lower 16.
            g.drawFittedText (modelLabel (model), text.removeFromTop (rowHeight / 2 + 2).withTrimmedTop (4), juce::Justification::bottomLeft, 1);
            g.setColour (Theme::mutedText.get().withMultipliedAlpha (alpha));
            g.setFont (Theme::makeFont (0, 0));
            g.drawFittedText (stateText (model), text, juce::Justification::topLeft, 1);

            if (removable())
                if (const auto* drawable = (i == hoveredRemove ? hoverIcon : icon))
                    drawable->drawWithin (g, juce::Rectangle<float> ((float) getWidth() - 30.0f, (float) row.getY() + 10.0f, 16.0f, 16.0f),
                                          juce::RectanglePlacement::centred, 1.0f);

            if (i < selection.models.size() - 1)
            {
                g.setColour (juce::Colour (Theme::pick (0x7329302E, 0x73B6C0CE)));
                g.fillRect (12, row.getBottom(), juce::jmax (0, getWidth() - 24), 1);
            }
        }
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        const auto [row, onRemoveIcon] = hitTestRow (e.getPosition());
        hovered = row;
        hoveredRemove = onRemoveIcon ? row : -1;
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        hovered = hoveredRemove = -1;
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A drag that ends on a row neither picks nor removes its model.
        if (! e.mouseWasDraggedSinceMouseDown())
            clickAt (e.getPosition());
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const int code = key.getKeyCode();

        if (code == juce::KeyPress::escapeKey)
        {
            dismiss();
            return true;
        }

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            moveHighlight (code == juce::KeyPress::upKey ? -1 : 1);
            return true;
        }

        if (code == juce::KeyPress::returnKey)
        {
            if (juce::isPositiveAndBelow (highlighted, selection.models.size()))
                choose (highlighted);

            // Return is consumed even with no row highlighted, so it does not travel on to a
            // parent component.
            return true;
        }

        return false;
    }

private:
    void choose (int row)
    {
        // An unavailable row does nothing and leaves the list open, for example a model that is
        // still downloading and has no local file.
        if (! isAvailable (selection.models[row], selection))
            return;

        if (onPick)
            onPick (row);

        dismiss();
    }

    void dismiss()
    {
        // The content does not know its box directly; it looks it up among its parents, and does
        // nothing when it is not in one.
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    void highlightFirstAvailable()
    {
        // Stays -1 when no model is available, and Return then picks nothing.
        highlighted = -1;

        for (int i = 0; i < selection.models.size() && highlighted < 0; ++i)
            if (isAvailable (selection.models[i], selection))
                highlighted = i;
    }

    void moveHighlight (int delta)
    {
        // Steps over unavailable rows and does not wrap: if rows 0 and 3 are available, Down goes
        // from 0 to 3, and another Down leaves the highlight on 3.
        for (int i = highlighted + delta; juce::isPositiveAndBelow (i, selection.models.size()); i += delta)
            if (isAvailable (selection.models[i], selection))
            {
                highlighted = i;
                break;
            }

        repaint();
    }

    LoadedModelPackSelection selection;
    std::function<void (int)> onPick;
    std::function<void (const Model&)> onRemove;
    const juce::Drawable* icon;
    const juce::Drawable* hoverIcon;
    int hovered = -1, hoveredRemove = -1, highlighted = -1;
};

class LoadedModelPackSelector::ModelListPopup : public juce::Component
{
public:
    ModelListPopup (int width, LoadedModelPackSelection s, std::function<void (int)> pick, std::function<void (const Model&)> remove,
                    const juce::Drawable* trash, const juce::Drawable* trashHover)
        : content (std::move (s), std::move (pick), std::move (remove), trash, trashHover)
    {
        // The false keeps ownership here: `content` is a member, and the viewport must not delete
        // it.
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (false, false);
        viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (Theme::pick (0xB8FF941F, 0xB8C86400)));
        addAndMakeVisible (viewport);
        setSize (width, popupHeightFor (content.getSelection().models.size()));
        // The popup is not on screen yet while it is being constructed, and a component that is
        // not showing cannot take the focus. The grab therefore waits for a later message, and the
        // safe pointer covers a list that is gone by then.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ModelListContent> (&content)]
                                         {
                                             if (safe != nullptr && safe->isShowing())
                                                 safe->grabKeyboardFocus();
                                         });
    }

    void refresh (LoadedModelPackSelection s)
    {
        content.setSelection (std::move (s));
        setSize (getWidth(), popupHeightFor (content.getSelection().models.size()));
        // setSize() does not call resized() when the size stays the same, as when a pack that
        // already scrolls gains a model. The content height and the scroll bar must follow the new
        // count even then.
        resized();
    }

    ModelListContent& getContent() noexcept { return content; }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (juce::Colour (Theme::pick (0xFA0B0E0E, 0xFAF0F3F8)));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colour (Theme::pick (0xDB29302E, 0xDBB6C0CE)));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
    }

    void resized() override
    {
        const int count = content.getSelection().models.size();
        const bool scrolls = count > maximumVisibleRows;
        viewport.setScrollBarsShown (scrolls, false);
        viewport.setBounds (getLocalBounds().reduced (1));
        // An empty pack still gets the height of one row, which holds the loading or placeholder
        // text. When the list scrolls, the rows are 10 pixels narrower to leave room for the bar.
        content.setSize (viewport.getWidth() - (scrolls ? 10 : 0), juce::jmax (1, count) * rowHeight + 1);
    }

private:
    // Declared before the viewport, so it is destroyed after the viewport that shows it.
    ModelListContent content;
    juce::Viewport viewport;
};

LoadedModelPackSelector::ArrowButton::ArrowButton (int d)
    : juce::Button (d == 0 ? "Previous pack model" : "Next pack model"), direction (d)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool LoadedModelPackSelector::ArrowButton::keyPressed (const juce::KeyPress& key)
{
    // Return counts only during keyboard navigation; otherwise the key is left unhandled and
    // passed on.
    if (! keyboardNavigationActive || key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    triggerClick();
    return true;
}

void LoadedModelPackSelector::ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto colour = (highlighted || down) ? Theme::text.get() : Theme::mutedText.get();

    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.4f);

    const auto c = getLocalBounds().toFloat().getCentre();
    // The sign of dx turns the chevron: for direction 0 its tip lies 2.1 pixels left of the centre
    // and its ends 2.1 right of it, and for the other arrow the reverse.
    const float s = 3.5f, dx = direction == 0 ? s * 0.6f : -s * 0.6f;
    juce::Path chevron;
    chevron.startNewSubPath (c.x + dx, c.y - s);
    chevron.lineTo (c.x - dx, c.y);
    chevron.lineTo (c.x + dx, c.y + s);
    g.setColour (colour);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    Theme::paintFocusOutline (g, getLocalBounds().toFloat(), 4.0f, hasKeyboardFocus (true));
}

LoadedModelPackSelector::LoadedModelPackSelector()
{
    refreshIcons();
    // The callback is tested at each click, so the owner can set it after construction or leave it
    // empty.
    previousArrow.onClick = [this] { if (onStep) onStep (-1); };
    nextArrow.onClick = [this] { if (onStep) onStep (1); };
    addChildComponent (previousArrow);
    addChildComponent (nextArrow);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
}

LoadedModelPackSelector::~LoadedModelPackSelector()
{
    // The call-out is launched without a parent component, so it is not a child and would not go
    // away with the selector by itself.
    dismissPopup();
}

bool LoadedModelPackSelector::isAvailable (const Model& model, const LoadedModelPackSelection& selection)
{
    // Either sign is enough: the downloaded state without a look at the disk, or an existing local
    // file whatever the state says.
    if (model.downloadState == ModelDownloadState::downloaded || model.localFilePath.existsAsFile())
        return true;

    // A pack of the service can fetch a model that is not on disk yet.
    return selection.isTone3000Pack
           && (model.downloadState == ModelDownloadState::notDownloaded || model.downloadState == ModelDownloadState::error);
}

int LoadedModelPackSelector::popupHeightFor (int count)
{
    // One extra pixel on top of whole rows; 37 is a single 36-pixel row plus that pixel, for an
    // empty pack.
    return count <= 0 ? 37 : juce::jmin (count, maximumVisibleRows) * rowHeight + 1;
}

LoadedModelPackSelector::ModelListPopup* LoadedModelPackSelector::getPopup() const noexcept
{
    // The call-out box holds its content as its first child; the cast gives null if that child is
    // something else.
    return popup == nullptr ? nullptr : dynamic_cast<ModelListPopup*> (popup->getChildComponent (0));
}

void LoadedModelPackSelector::setSelection (LoadedModelPackSelection newSelection)
{
    selection = std::move (newSelection);
    updateVisibilityAndArrows();

    if (auto* open = getPopup())
        open->refresh (selection);
    else
        repaint();
}

void LoadedModelPackSelector::setInteractionEnabled (bool enabled)
{
    // Skips the work when nothing changes; a real change to disabled also hides the selector and
    // closes its list.
    if (enabled == interactionEnabled)
        return;

    interactionEnabled = enabled;
    setEnabled (enabled);
    updateVisibilityAndArrows();
}

void LoadedModelPackSelector::updateVisibilityAndArrows()
{
    setVisible (interactionEnabled && selection.hasPack);

    if (! isVisible())
        dismissPopup();

    int available = 0;

    for (const auto& model : selection.models)
        if (isAvailable (model, selection))
            ++available;

    const bool selectedListed = juce::isPositiveAndBelow (selection.selectedIndex, selection.models.size());
    // The arrows need somewhere to step to. With a listed selection one available model is taken
    // to be the selected one, so 1 available hides them and 3 show them; with no listed selection
    // a single available model is enough.
    const bool arrows = interactionEnabled && selection.hasPack && available > 0 && (selectedListed ? available - 1 : available) > 0;

    for (auto* arrow : { &previousArrow, &nextArrow })
    {
        arrow->setVisible (arrows);
        arrow->setEnabled (arrows);
    }

    resized();
}

void LoadedModelPackSelector::dismissPopup()
{
    if (popup != nullptr)
        popup->dismiss();
}

void LoadedModelPackSelector::refreshIcons()
{
    trashIcon = trashIn (Theme::mutedText.get());
    trashHoverIcon = trashIn (juce::Colour (0xFFD57A70));
    previousArrow.repaint();
    nextArrow.repaint();
    repaint();
}

juce::Rectangle<int> LoadedModelPackSelector::getLabelArea() const
{
    auto area = getLocalBounds().withHeight (juce::jmin (getHeight(), 28));

    // The arrows take the right 38 pixels and 5 more separate them from the label. At a width of
    // 200 the label ends at 157 and the arrows span 162 to 180 and 182 to 200.
    if (previousArrow.isVisible() || nextArrow.isVisible())
        area.removeFromRight (juce::jmin (43, area.getWidth()));

    return area;
}

juce::String LoadedModelPackSelector::getLabelText() const
{
    // A listed selection wins over the loading text, so a known model name stays readable while
    // the pack loads.
    if (juce::isPositiveAndBelow (selection.selectedIndex, selection.models.size()))
        return modelLabel (selection.models[selection.selectedIndex]);

    if (selection.isLoading)
        return "Loading models";

    return selection.title.isNotEmpty() ? selection.title : juce::String ("Pack models");
}

void LoadedModelPackSelector::showModelListPopup()
{
    const auto label = getLabelArea();
    const int width = juce::jmax (label.getWidth(), minimumPopupWidth);
    // The list gets copies of the selection and callbacks as they are now. Later selections reach
    // it through setSelection(), but a callback replaced while it is open does not. An empty
    // onRemoveModel gives a list without remove icons.
    auto content = std::make_unique<ModelListPopup> (width, selection, onModelChosen,
                                                     onRemoveModel,
                                                     trashIcon.get(), trashHoverIcon.get());
    // Screen coordinates, because the box is launched with no parent. The target has the popup's
    // width, which can exceed the label's.
    const auto target = localAreaToGlobal (juce::Rectangle<int> (0, 0, width, label.getHeight()));
    popup = &juce::CallOutBox::launchAsynchronously (std::move (content), target, nullptr);
}

void LoadedModelPackSelector::mouseUp (const juce::MouseEvent& e)
{
    // The release must be on the label itself, not beside it or below its 28 pixels.
    if (e.mouseWasDraggedSinceMouseDown() || ! getLabelArea().contains (e.getPosition()))
        return;

    grabKeyboardFocus();

    // Called before the list is built, so a selection that the owner sets in this callback is the
    // one the list copies.
    if (onOpen)
        onOpen();

    showModelListPopup();
}

bool LoadedModelPackSelector::keyPressed (const juce::KeyPress& key)
{
    // Space is refused even during keyboard navigation, so it stays available to the parent or the
    // host.
    if (! keyboardNavigationActive || key == juce::KeyPress::spaceKey)
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // With no step callback the arrow keys are reported as unused, so a parent can still act
        // on them.
        if (! onStep)
            return false;

        onStep (code == juce::KeyPress::leftKey ? -1 : 1);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (onOpen)
            onOpen();

        showModelListPopup();
        return true;
    }

    return false;
}

void LoadedModelPackSelector::paint (juce::Graphics& g)
{
    if (! selection.hasPack)
        return;

    const auto label = getLabelArea().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (Theme::pick (0xAD06090A, 0xC2E3E8F0)));
    g.fillRoundedRectangle (label, 5.0f);
    g.setColour (juce::Colour (Theme::pick (0xD629302E, 0xD6B6C0CE)));
    g.drawRoundedRectangle (label, 5.0f, 0.9f);
    Theme::paintFocusOutline (g, label, 5.0f, hasKeyboardFocus (true));

    // The text colour tells a real model name from the loading text or the pack title, which are
    // drawn muted.
    const bool named = juce::isPositiveAndBelow (selection.selectedIndex, selection.models.size());
    g.setColour (named ? Theme::text.get() : Theme::mutedText.get());
    g.setFont (Theme::makeFont (1, juce::Font::bold));
    const auto area = getLabelArea();
    g.drawFittedText (getLabelText(), area.withTrimmedLeft (10).withWidth (juce::jmax (0, area.getWidth() - 20)),
                      juce::Justification::centredLeft, 1);
}

void LoadedModelPackSelector::resized()
{
    const int w = getWidth();
    // Caps the arrows at the label's 28 pixels, so they stay level with it when the component is
    // taller; the clamps keep positions from going negative in a narrow one.
    const int h = juce::jmin (juce::jmax (getHeight(), 0), 28);
    previousArrow.setBounds (juce::jmax (0, w - 38), 0, juce::jmin (18, w), h);
    nextArrow.setBounds (juce::jmax (0, w - 18), 0, juce::jmin (18, w), h);
}

} // namespace Karvo::Pelorin
