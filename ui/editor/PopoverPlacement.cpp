#include "PopoverPlacement.h"

namespace Karvo::Pelorin
{
namespace
{

// `area` moved to lie at least the margin inside `editor`; the top left margin wins when
// the editor is too small for both sides.
juce::Rectangle<int> keptInside (juce::Rectangle<int> area, juce::Rectangle<int> editor)
{
    const auto inside = editor.reduced (popoverMargin);
    const int x = juce::jmax (inside.getX(), juce::jmin (area.getX(), inside.getRight() - area.getWidth()));
    const int y = juce::jmax (inside.getY(), juce::jmin (area.getY(), inside.getBottom() - area.getHeight()));
    return area.withPosition (x, y);
}

} // namespace

juce::Rectangle<int> eqResetPopoverBounds (juce::Rectangle<int> button, juce::Rectangle<int> editor)
{
    return keptInside ({ button.getRight() - eqResetPopoverWidth, button.getBottom() + 4, eqResetPopoverWidth, eqResetPopoverHeight },
                       editor);
}

juce::Rectangle<int> pdcPopoverBounds (juce::Rectangle<int> opener, juce::Rectangle<int> editor)
{
    return keptInside ({ opener.getX(), opener.getBottom() + 4, pdcPopoverWidth, pdcPopoverHeight }, editor);
}

} // namespace Karvo::Pelorin
