/*
 * Builds, lays out and paints a row of four destination buttons. A click travels from a button's
 * onClick through its own copy of the callback to the bar's creator. Nothing here moves the mark
 * when a click arrives: toggle states are set once at construction, and code outside has to change
 * them afterwards. Painting turns those states into colours and rewrites the fills inside the
 * button's drawing, so the drawing and the remembered icon colour have to change together. Layout
 * runs on resize and again when a button area is set.
 */
#include "PhoneNavigationBar.h"

#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace
{
namespace Data = PelorinThemeBinaryData;

std::unique_ptr<juce::Drawable> iconFor (PhoneDestination destination)
{
    switch (destination)
    {
        case PhoneDestination::Rig: return makeThemeDrawable (Data::phone_nav_rig_svg, Data::phone_nav_rig_svgSize);
        case PhoneDestination::Browser: return makeThemeDrawable (Data::phone_nav_browser_svg, Data::phone_nav_browser_svgSize);
        case PhoneDestination::Tuner: return makeThemeDrawable (Data::tuning_fork_normal_svg, Data::tuning_fork_normal_svgSize);
        case PhoneDestination::Settings: return makeThemeDrawable (Data::phone_nav_settings_svg, Data::phone_nav_settings_svgSize);
    }
    // Reached for a value outside the enum; the null drawable makes paintButton stop before the
    // icon.
    return {};
}

} // namespace

juce::String getPhoneDestinationText (PhoneDestination destination)
{
    switch (destination)
    {
        case PhoneDestination::Rig: return "Rig";
        case PhoneDestination::Browser: return "Browser";
        case PhoneDestination::Tuner: return "Tuner";
        case PhoneDestination::Settings: return "Settings";
    }
    return {};
}

PhoneNavigationBar::IconButton::IconButton (PhoneDestination d, std::function<void (PhoneDestination)> select)
    : juce::Button (getPhoneDestinationText (d)),
      destination (d),
      onSelect (std::move (select)),
      icon (iconFor (d)),
      // Each icon uses one fill, which paints replace by the colour last used.
      iconColour (d == PhoneDestination::Tuner ? juce::Colour (0xFFF0E2C6) : juce::Colour (0xFF000000))
{
    const auto text = getPhoneDestinationText (d);
    setTitle (text);
    setDescription ("Open " + text);
    setTooltip (text);
    setWantsKeyboardFocus (true);
    // The button owns this lambda, so the captured pointer cannot outlive it. The test is needed
    // because calling an empty std::function throws.
    onClick = [this]
    {
        if (onSelect)
            onSelect (destination);
    };
}

PhoneNavigationBar::IconButton::~IconButton() = default;

void PhoneNavigationBar::IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();
    const auto wanted = on ? Theme::accent.get() : Theme::pick (0xE0918A7A, 0xE06F7B8A);

    if (highlighted || down)
    {
        // A press outranks a hover: alpha 0x1F is about 12 percent, 0x12 about 7. On a 64 by 56
        // button the 44 pixel plate starts at (10, 6).
        g.setColour (Theme::pick (0xFFFFF5E8, 0xFF182331).withAlpha ((juce::uint8) (down ? 0x1F : 0x12)));
        g.fillRoundedRectangle (juce::Rectangle<float> ((float) ((w - 44) / 2), (float) ((h - 44) / 2), 44.0f, 44.0f), 6.0f);
    }

    if (on && h >= 2)
    {
        g.setColour (Theme::accent.get());
        g.fillRect ((w - 24) / 2, 0, 24, 2);
    }

    if (icon == nullptr)
        return;
    // replaceColour matches a fill by its exact colour, so iconColour must name what the drawing
    // holds now. If the two drift apart, later replacements find nothing and the icon stays in its
    // old colour. A theme change needs no extra call, since the wanted colour is worked out at
    // each paint.
    if (iconColour != wanted)
    {
        icon->replaceColour (iconColour, wanted);
        iconColour = wanted;
    }
    // The icon box sits one pixel below centre: at a height of 56 its top is (56 - 26) / 2 + 1 =
    // 16.
    icon->drawWithin (g, juce::Rectangle<float> ((float) ((w - 26) / 2), (float) ((h - 26) / 2 + 1), 26.0f, 26.0f),
                      juce::RectanglePlacement::centred, isEnabled() ? 1.0f : 0.4f);
}

PhoneNavigationBar::PhoneNavigationBar (std::function<void (PhoneDestination)> select)
    : onSelect (std::move (select))
{
    for (int index = 0; index < 4; ++index)
    {
        // The index doubles as the enum value, so the enum's order is the column order and
        // getButton can index the array directly. onSelect is passed as a copy because the next
        // buttons need it too.
        buttons[(size_t) index] = std::make_unique<IconButton> ((PhoneDestination) index, onSelect);
        addAndMakeVisible (*buttons[(size_t) index]);
    }
    // Rig starts as the marked page; dontSendNotification keeps this from looking like a click to
    // listeners.
    for (auto& button : buttons)
        button->setToggleState (button->getDestination() == PhoneDestination::Rig, juce::dontSendNotification);
    repaint();
}

PhoneNavigationBar::~PhoneNavigationBar()
{
    // The buttons go while the bar is still a complete component, because a dying child detaches
    // itself from its parent.
    for (int index = 3; index >= 0; --index)
        buttons[(size_t) index].reset();
    onSelect = nullptr;
}

void PhoneNavigationBar::setButtonArea (juce::Rectangle<int> area)
{
    buttonArea = area;
    // Called directly because a new button area need not change the bar's own bounds, which is
    // what normally triggers a layout.
    resized();
}

void PhoneNavigationBar::resized()
{
    // A set area is clipped to the bar. An area less than one pixel wide or high, such as the
    // initial one, selects the top strip instead.
    auto area = buttonArea.getWidth() >= 1 && buttonArea.getHeight() >= 1 ? buttonArea.getIntersection (getLocalBounds())
                                                                           : juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 56));
    const int columnWidth = area.getWidth() / 4;
    // Keeps the height between 48 and 56: 40 gives 48, 52 stays 52 and 80 gives 56. In an area 40
    // high the button is centred with 4 pixels over at both ends.
    const int bh = juce::jmin (area.getHeight(), 56) < 49 ? 48 : juce::jmin (area.getHeight(), 56);
    auto columns = area;
    for (int index = 0; index < 4; ++index)
    {
        // The last column takes the rounding remainder: a width of 375 splits into 93, 93, 93 and
        // 96.
        const auto column = index < 3 ? columns.removeFromLeft (juce::jmin (columnWidth, columns.getWidth())) : columns;
        const int cw = column.getWidth();
        // Keeps the width between 48 and 64. A 93 pixel column holds a 64 pixel button 14 pixels
        // in; a 40 pixel column is overhung by 4 on both sides.
        const int bw = juce::jmin (cw, 64) < 49 ? 48 : juce::jmin (cw, 64);
        buttons[(size_t) index]->setBounds (column.getX() + (cw - bw) / 2, area.getY() + (area.getHeight() - bh) / 2, bw, bh);
    }
}

void PhoneNavigationBar::paint (juce::Graphics& g)
{
    g.fillAll (Theme::window.get());
    // Children paint after their parent, so the mark of a button placed at the top edge covers
    // this line.
    g.setColour (Theme::pick (0x6B29302E, 0x85B6C0CE));
    g.fillRect (0, 0, getWidth(), 1);
}

} // namespace Karvo::Pelorin
