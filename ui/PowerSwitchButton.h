#pragma once

// The on / off switches of the rig editor, drawn entirely from the theme images: the
// switch-image style (a large illustrated switch, for the plug-in's "power") and the
// module-icon style (a small power icon tinted in an accent colour, for the pedal, amp and
// cab bypasses). The toggle state is the bypass: off shows the "on" artwork, on the "off"
// artwork. The editor attaches each switch to its parameter.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Karvo::Pelorin
{

class PowerSwitchButton : public juce::Button
{
public:
    enum class Style
    {
        switchImage,
        moduleIcon
    };

    // Index of the six images and drawings of one theme.
    enum Artwork
    {
        onNormal,
        onOver,
        onClick,
        offNormal,
        offOver,
        offClick
    };

    // [message thread] Named "Power"; loads all 24 resources whatever the style.
    explicit PowerSwitchButton (Style style);
    ~PowerSwitchButton() override;

    // [message thread] The same colour again, once a tinted icon for the current theme
    // exists, changes nothing; otherwise the tinted icon is dropped and rebuilt at the
    // next paint.
    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    Style getStyle() const noexcept { return style; }

    // [message thread] The image (switch style) or drawing (module style) that a paint
    // with these mouse flags uses in the current theme; what tests look at.
    const juce::Image& chooseImage (bool highlighted, bool down) const;
    const juce::Drawable* chooseDrawable (bool highlighted, bool down);
    // [message thread] The module icon's opacity for the mouse flags.
    float getIconOpacity (bool highlighted, bool down) const;
    // [message thread] The tinted icon as last built (null before the first paint).
    const juce::Drawable* getTintedIcon() const noexcept { return tintedIcon.get(); }

    bool hitTest (int x, int y) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void updateTintedIcon();

    Style style;
    std::array<juce::Image, 6> darkImages;
    std::array<juce::Image, 6> brightImages;
    std::array<std::unique_ptr<juce::Drawable>, 6> darkDrawables;
    std::array<std::unique_ptr<juce::Drawable>, 6> lightDrawables;
    std::unique_ptr<juce::Drawable> tintedIcon;
    juce::Colour accentColour { 0xFFFFA500 };
    bool tintedIconIsBright = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerSwitchButton)
};

} // namespace Karvo::Pelorin
