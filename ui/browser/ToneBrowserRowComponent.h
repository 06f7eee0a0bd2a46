#pragma once

// One tone of the browser's results in one of three presentations: a list row (artwork,
// badges, title, meta line and, when opened, its models inline in 34-px lines), a grid
// card, or the overlay card of the grid's opened pack (a larger card with a close button
// and a scrolling, framed model list). The browser builds and refreshes rows from the
// controller's snapshots; a row only reports gestures through its callbacks and never
// changes the tone itself. Model lines are painted, and made reachable by the keyboard
// through invisible per-line focus buttons. Message thread only.

#include "ui/FrameSpinnerComponent.h"
#include "ui/browser/ModelListLineStyle.h"
#include "ui/browser/RowData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Karvo::Pelorin::ToneBrowser
{

class ToneBrowserRowComponent : public juce::Component
{
public:
    static constexpr int lineHeight = 34;

    explicit ToneBrowserRowComponent (RowData data);
    ~ToneBrowserRowComponent() override;

    // [message thread] Moves new data in (the hovered line is reset) and re-lays the row.
    void refresh (RowData data);

    // The relayout sequence: spinner, favourite, expansion button, line focus buttons.
    void relayout();
    void layoutModelsSpinner();
    void layoutFavoriteControls();
    juce::Rectangle<int> getExpansionButtonBounds() const;
    void layoutOverlayControls();
    void syncEmbeddedModelFocusButtons();

    // The model list (overlay list in the overlay card, inline list otherwise).
    juce::Rectangle<int> getModelListBounds() const;
    juce::Rectangle<int> getModelLineBounds (int index) const;
    int modelIndexAt (juce::Point<int> point) const;
    juce::Rectangle<int> removeButtonBoundsForLine (int index) const;
    bool focusModelLine (int index);
    void scrollModelListBy (int delta);
    void setModelListScroll (int position);
    int getMaxModelListScroll() const;
    int getModelListScroll() const noexcept { return modelListScroll; }

    // The favourite is shown: a tone id, a callback, and signed in or a favourite state.
    bool isFavoriteShown() const;
    ModelListLineStyle makeLineStyle() const;

    static juce::String formatArchitectureLabel (const Tone3000::Model& model);
    static juce::String formatModelSizeLabel (const Tone3000::Model& model);
    static juce::String buildMetaLine (const Tone3000::Tone& tone);

    // Read by the browser and its focus order.
    const Tone3000::Tone& getTone() const noexcept { return tone; }
    const juce::Array<Tone3000::Model>& getModels() const noexcept { return models; }
    bool getIsGrid() const noexcept { return isGrid; }
    bool getIsOverlayCard() const noexcept { return isOverlayCard; }
    int hoveredModelLine = -1;

    class FavoriteToggleButton;
    class ExpansionToggleButton;
    class OverlayCloseButton;
    class ModelListScrollbarFocusComponent;
    class EmbeddedModelFocusButton;

    juce::Button& getFavoriteButton();
    juce::Button& getExpansionButton();
    juce::Button& getOverlayCloseButton();
    juce::Component& getScrollbarFocus();
    const std::vector<std::unique_ptr<EmbeddedModelFocusButton>>& getModelFocusButtons() const noexcept { return modelFocusButtons; }
    juce::Button* getModelFocusButton (int index) const;
    juce::Component& getModelsSpinner() { return modelsSpinner; }

    // Callbacks, also run by the nested controls.
    std::function<void()> onActivate, onToggleModels, onCloseOverlay;
    std::function<void (bool)> onFavoriteChanged;
    std::function<void (const Tone3000::Model&)> onModelChosen, onModelRemoveRequested;

    // Escape or Return in the overlay card: close, else activate; true when one ran.
    bool closeOrActivate();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // It draws the focus ring itself: a change of focus repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;

private:
    void takeData (RowData data);
    void paintListRow (juce::Graphics&);
    void paintCard (juce::Graphics&);
    void paintOverlayCard (juce::Graphics&);
    void paintBadgeStrip (juce::Graphics&, juce::Rectangle<int> area, bool alignRight, int maximumCategoryWidth, bool savedFirst) const;
    void paintModelLine (juce::Graphics&, const Tone3000::Model&, juce::Point<int> position, juce::Point<int> size) const;
    void repaintLine (int index);
    int loadingLine() const noexcept { return tone.modelsLoading ? 1 : 0; }

    Tone3000::Tone tone;
    bool isGrid = false;
    bool isOverlayCard = false;
    bool isSignedIn = false;
    juce::Array<Tone3000::Model> models;

    std::unique_ptr<juce::Drawable> removeIcon, removeIconHover;
    FrameSpinnerComponent modelsSpinner;
    std::unique_ptr<FavoriteToggleButton> favoriteButton;
    FrameSpinnerComponent favoriteSpinner;
    std::unique_ptr<ExpansionToggleButton> expansionButton;
    std::unique_ptr<OverlayCloseButton> overlayCloseButton;
    std::unique_ptr<ModelListScrollbarFocusComponent> scrollbarFocus;
    std::vector<std::unique_ptr<EmbeddedModelFocusButton>> modelFocusButtons;
    int modelListScroll = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneBrowserRowComponent)
};

} // namespace Karvo::Pelorin::ToneBrowser
