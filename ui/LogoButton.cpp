/*
 * Picks one of the loaded drawings by theme and mouse state, recolours it to the text colour and
 * fits it into the button at the left. The drawings are made once in the constructor, so a change
 * of theme or hover only alters the pick and the colour at the next paint. When the pick is null,
 * paintButton writes the text instead.
 */
#include "LogoButton.h"

#include "rig/PluginIdentity.h"
#include "ui/KeyboardClick.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace Data = PelorinThemeBinaryData;

LogoButton::LogoButton()
    : juce::Button (PluginIdentity::get().productName),
      text (PluginIdentity::get().productName),
      brightNormal (makeThemeDrawable (Data::Pelorin_Logo_Bright_Normal_svg, Data::Pelorin_Logo_Bright_Normal_svgSize)),
      brightOver (makeThemeDrawable (Data::Pelorin_Logo_Bright_Over_svg, Data::Pelorin_Logo_Bright_Over_svgSize)),
      brightClick (makeThemeDrawable (Data::Pelorin_Logo_Bright_Click_svg, Data::Pelorin_Logo_Bright_Click_svgSize)),
      darkNormal (makeThemeDrawable (Data::Pelorin_Logo_Dark_Normal_svg, Data::Pelorin_Logo_Dark_Normal_svgSize)),
      darkOver (makeThemeDrawable (Data::Pelorin_Logo_Dark_Over_svg, Data::Pelorin_Logo_Dark_Over_svgSize)),
      darkClick (makeThemeDrawable (Data::Pelorin_Logo_Dark_Click_svg, Data::Pelorin_Logo_Dark_Click_svgSize))
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LogoButton::~LogoButton() = default;

bool LogoButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

const juce::Drawable* LogoButton::chooseDrawable (bool highlighted, bool down) const
{
    // The word mark is recoloured to the text colour anyway; the dark theme uses the
    // bright set and the bright theme prefers the dark set, each falling back to the other.
    if (darkAppearanceActive)
    {
        // Pressed wins over hovered. A missing drawing for either state is replaced by the bright
        // normal one; if that is null too, the result is null.
        const juce::Drawable* chosen = down ? brightClick.get() : highlighted ? brightOver.get() : brightNormal.get();
        return chosen != nullptr ? chosen : brightNormal.get();
    }

    const juce::Drawable* base = darkNormal != nullptr ? darkNormal.get() : brightNormal.get();
    // A missing dark drawing is replaced by the bright one of the same state before the normal one
    // is tried, so the press stays visible: without darkClick, brightClick is shown rather than
    // darkNormal.
    if (down)
        return darkClick != nullptr ? darkClick.get() : brightClick != nullptr ? brightClick.get() : base;
    if (highlighted)
        return darkOver != nullptr ? darkOver.get() : brightOver != nullptr ? brightOver.get() : base;
    return base;
}

void LogoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto colour = Theme::text.get();

    if (const auto* drawable = chooseDrawable (highlighted, down))
    {
        // White and black both become the text colour, so the bright and dark sets come out alike.
        // The stored drawing is not altered and can take another colour after a theme change. The
        // placement only shrinks: a drawing smaller than the button keeps its size.
        recolouredCopy (*drawable, { { 0xFFFFFFFF, colour }, { 0xFF000000, colour } })
            ->drawWithin (g, bounds,
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize,
                          isEnabled() ? 1.0f : 0.46f);
    }
    else
    {
        g.setColour (colour);
        g.setFont (Theme::makeFont (5, juce::Font::bold));
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centredLeft, 1);
    }

    Theme::paintFocusOutline (g, { 1.0f, 1.0f, juce::jmax ((float) getWidth() - 2.0f, 0.0f), juce::jmax ((float) getHeight() - 2.0f, 0.0f) },
                              5.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
