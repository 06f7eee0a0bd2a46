#pragma once

// The navigation bar of the narrow phone layout: four icon buttons (Rig, Browser, Tuner,
// Settings) in equal columns. A tap reports its destination through onSelect; the bar
// keeps no selection of its own: the editor window marks the shown page by the buttons'
// toggle states, which they draw as an accent icon with a short bar along the top edge.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

enum class PhoneDestination : int
{
    Rig = 0,
    Browser = 1,
    Tuner = 2,
    Settings = 3
};

// [any thread] "Rig", "Browser", "Tuner", "Settings"; empty for any other value.
juce::String getPhoneDestinationText (PhoneDestination destination);

class PhoneNavigationBar : public juce::Component
{
public:
    class IconButton : public juce::Button
    {
    public:
        // [message thread] Named after its destination, with its icon.
        IconButton (PhoneDestination destination, std::function<void (PhoneDestination)> onSelect);
        ~IconButton() override;

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        PhoneDestination getDestination() const noexcept { return destination; }
        juce::Colour getIconColour() const noexcept { return iconColour; }
        const juce::Drawable* getIcon() const noexcept { return icon.get(); }

    private:
        PhoneDestination destination;
        std::function<void (PhoneDestination)> onSelect;
        std::unique_ptr<juce::Drawable> icon;
        juce::Colour iconColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
    };

    // [message thread] Builds the four buttons with copies of `onSelect`; Rig is marked.
    explicit PhoneNavigationBar (std::function<void (PhoneDestination)> onSelect);
    ~PhoneNavigationBar() override;

    // [message thread] Where the buttons are laid out; an empty area means the bar's top
    // 56 pixels.
    void setButtonArea (juce::Rectangle<int> area);

    IconButton& getButton (PhoneDestination destination) { return *buttons[(size_t) destination]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::function<void (PhoneDestination)> onSelect;
    std::array<std::unique_ptr<IconButton>, 4> buttons;
    juce::Rectangle<int> buttonArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneNavigationBar)
};

} // namespace Karvo::Pelorin
