/*
 * Builds the button from three SVG drawings and, on each paint, lays background, icon and focus
 * ring over one another. The toggle state, which a click leaves alone, selects the lit look.
 */
#include "TunerIconButton.h"

#include "ui/IconButtonPainting.h"
#include "ui/KeyboardClick.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{
namespace Data = PelorinThemeBinaryData;

TunerIconButton::TunerIconButton()
    : juce::Button ("Tuner"),
      normal (makeThemeDrawable (Data::tuning_fork_normal_svg, Data::tuning_fork_normal_svgSize)),
      over (makeThemeDrawable (Data::tuning_fork_over_svg, Data::tuning_fork_over_svgSize)),
      click (makeThemeDrawable (Data::tuning_fork_click_svg, Data::tuning_fork_click_svgSize))
{
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TunerIconButton::~TunerIconButton() = default;

bool TunerIconButton::keyPressed (const juce::KeyPress& key)
{
    return clickOnReturnDuringKeyboardNavigation (*this, key);
}

const juce::Drawable* TunerIconButton::chooseDrawable (bool highlighted, bool down) const
{
    // The open state is tested before the hover. Without its drawing the choice falls through, so
    // an open button under the mouse shows the hover drawing. The result is null if the normal
    // drawing did not load either.
    if (getToggleState() && click != nullptr)
        return click.get();
    if ((highlighted || down) && over != nullptr)
        return over.get();
    return normal.get();
}

void TunerIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Leaves 2 pixels free on each side, matching the ring's offset below; the lower limit stops
    // tiny buttons from giving negative sizes.
    const juce::Rectangle<float> size (juce::jmax ((float) getWidth() - 4.0f, 0.0f), juce::jmax ((float) getHeight() - 4.0f, 0.0f));
    drawIconButtonBackground (g, highlighted, down, getToggleState(), size);
    drawIconDrawable (g, chooseDrawable (highlighted, down), isEnabled(), size, 5.8f);
    Theme::paintFocusOutline (g, { 2.0f, 2.0f, size.getWidth(), size.getHeight() }, 6.0f, hasKeyboardFocus (true));
}

} // namespace Karvo::Pelorin
