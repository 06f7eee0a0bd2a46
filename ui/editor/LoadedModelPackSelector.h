#pragma once

// The model-pack selector on a slot tile: when the slot holds a model of a pack (a tone of
// several models), a label names the current model and opens a list of the pack's models,
// and two arrows step to the previous and next model. It only shows what it is given and
// reports choices through its callbacks; the controller does the loading.

#include "service/Model.h"
#include "library/slots/LoadedAssetSelections.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class LoadedModelPackSelector : public juce::Component
{
public:
    static constexpr int rowHeight = 36;
    static constexpr int maximumVisibleRows = 8;
    static constexpr int minimumPopupWidth = 340;

    class ArrowButton : public juce::Button
    {
    public:
        explicit ArrowButton (int direction);
        bool keyPressed (const juce::KeyPress&) override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        int getDirection() const noexcept { return direction; }

    private:
        int direction;
    };

    class ModelListContent;
    class ModelListPopup;

    LoadedModelPackSelector();
    ~LoadedModelPackSelector() override;

    // [message thread] Replaces the slot's pack record; an open list follows it in place.
    void setSelection (Tone3000::LoadedModelPackSelection selection);
    const Tone3000::LoadedModelPackSelection& getSelection() const noexcept { return selection; }

    // [message thread] While false the selector stays hidden (and an open list closes).
    void setInteractionEnabled (bool enabled);
    bool isInteractionEnabled() const noexcept { return interactionEnabled; }

    void refreshIcons();
    void showModelListPopup();
    bool isPopupOpen() const noexcept { return popup != nullptr; }
    ModelListPopup* getPopup() const noexcept;

    // [any thread] Whether `model` can be chosen in a pack of this record.
    static bool isAvailable (const Tone3000::Model& model, const Tone3000::LoadedModelPackSelection& selection);
    // [any thread] The popup's height for a list of `count` models.
    static int popupHeightFor (int count);
    juce::Rectangle<int> getLabelArea() const;
    juce::String getLabelText() const;

    std::function<void()> onOpen;
    std::function<void (int)> onModelChosen;
    std::function<void (int)> onStep;
    std::function<void (const Tone3000::Model&)> onRemoveModel;

    ArrowButton previousArrow { 0 }, nextArrow { 1 };

    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    // Its focus ring shows while it or an arrow holds the focus: a change repaints it.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void focusOfChildComponentChanged (FocusChangeType) override { repaint(); }
    void resized() override;

private:
    void updateVisibilityAndArrows();
    void dismissPopup();

    Tone3000::LoadedModelPackSelection selection;
    bool interactionEnabled = true;
    std::unique_ptr<juce::Drawable> trashIcon, trashHoverIcon;
    juce::Component::SafePointer<juce::CallOutBox> popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedModelPackSelector)
};

} // namespace Karvo::Pelorin
