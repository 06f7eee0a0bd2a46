#include "IconButtonPainting.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

namespace Karvo::Pelorin
{

void drawIconButtonBackground (juce::Graphics& g, bool highlighted, bool down, bool active, juce::Rectangle<float> size)
{
    const auto w = size.getWidth(), h = size.getHeight();
    g.setColour (Theme::pick (0x4C000000, 0x29778391));
    g.fillRoundedRectangle (2.0f, 3.5f, w, h, 5.0f);

    const int alpha = active ? 0xC2 : down ? 0xAD : highlighted ? 0x99 : 0x75;
    const auto top = Theme::raisedField.get().brighter (highlighted ? 0.06f : 0.02f).withAlpha ((juce::uint8) alpha);
    g.setGradientFill (juce::ColourGradient (top, 2.0f + w / 2.0f, 2.0f, Theme::pick (0xE006090A, 0xE0E3E8F0), 2.0f + w / 2.0f, h + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w, h, 5.0f);

    if (w > 10.0f)
    {
        g.setColour (Theme::pick (0x0EFFFFFF, 0x61F8FBFF));
        g.fillRect (juce::Rectangle<float> (7.0f, 3.0f, w - 10.0f, 1.0f));
    }

    g.setColour (highlighted || down || active ? Theme::pick (0xC7FF941F, 0xC7C86400) : Theme::pick (0xC729302E, 0xC7B6C0CE));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 1.0f);
}

void drawIconDrawable (juce::Graphics& g, const juce::Drawable* drawable, bool enabled, juce::Rectangle<float> size, float inset)
{
    if (drawable == nullptr)
        return;

    const juce::Rectangle<float> area (2.0f + inset, 2.0f + inset, juce::jmax (size.getWidth() - 2.0f * inset, 0.0f),
                                       juce::jmax (size.getHeight() - 2.0f * inset, 0.0f));
    const auto placement = juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize;
    const auto opacity = enabled ? 1.0f : 0.42f;

    if (darkAppearanceActive)
    {
        drawable->drawWithin (g, area, placement, opacity);
        return;
    }
    const juce::Colour brightText (0xFF182331), brightAccent (0xFFC86400);
    recolouredCopy (*drawable, { { 0xFFF0E2C6, brightText }, { 0xFFFFC064, brightAccent }, { 0xFFFF941F, brightAccent } })
        ->drawWithin (g, area, placement, opacity);
}

} // namespace Karvo::Pelorin
