/*
 * Shows three segments, automatic, light and dark from left to right, whose index equals the
 * AppearancePreference value. Mouse and keyboard both end in report(), which hands the choice to
 * onChange and leaves preference alone, so the highlight moves only once preference itself
 * changes. Hit testing and painting share getSegmentBounds, which keeps what is clicked in line
 * with what is drawn.
 */
#include "AppearanceSwitchComponent.h"

#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

AppearanceSwitchComponent::AppearanceSwitchComponent (std::unique_ptr<juce::Drawable> sun, std::unique_ptr<juce::Drawable> moon)
    : sunIcon (std::move (sun)), moonIcon (std::move (moon))
{
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
}

AppearanceSwitchComponent::~AppearanceSwitchComponent() = default;

// Divides the width inside a 2 pixel border by three in whole pixels, and the last segment takes
// the remainder. At a width of 99, w is 95 and s is 31, so the segments start at 2, 33 and 64 and
// are 31, 31 and 33 wide.
juce::Rectangle<float> AppearanceSwitchComponent::getSegmentBounds (int index) const
{
    const int w = juce::jmax (getWidth() - 4, 0), h = juce::jmax (getHeight() - 4, 0);
    const int s = w / 3;
    const int left = 2 + s * index;
    const int right = index == 2 ? 2 + w : left + s;
    return { (float) left, 2.0f, (float) (right - left), (float) h };
}

// Left and top edges count as inside, right and bottom do not, so a point on a shared edge belongs
// to one segment. The border gives -1.
int AppearanceSwitchComponent::getSegmentAt (juce::Point<float> point) const
{
    for (int index = 0; index < 3; ++index)
    {
        const auto segment = getSegmentBounds (index);
        if (point.x >= segment.getX() && point.x < segment.getRight() && point.y >= segment.getY() && point.y < segment.getBottom())
            return index;
    }
    return -1;
}

// A value outside the enum is shown as automatic, which keeps the index usable for the segment
// functions.
int AppearanceSwitchComponent::selectedIndex() const noexcept
{
    const auto index = (int) preference;
    return index >= 0 && index <= 2 ? index : 0;
}

void AppearanceSwitchComponent::report (int index)
{
    if (onChange)
        onChange ((AppearancePreference) index);
}

void AppearanceSwitchComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto segment = getSegmentAt (event.position);
    // Repaints only on crossing into another segment, not at every mouse movement.
    if (segment != hoveredSegment)
    {
        hoveredSegment = segment;
        repaint();
    }
}

void AppearanceSwitchComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredSegment = -1;
    repaint();
}

void AppearanceSwitchComponent::mouseDown (const juce::MouseEvent& event)
{
    hoveredSegment = getSegmentAt (event.position);
    repaint();
}

void AppearanceSwitchComponent::mouseUp (const juce::MouseEvent& event)
{
    // The choice is made on release, at the release position; a drag or a release on the border
    // chooses nothing. onChange runs before the repaint, so it must not delete this component.
    hoveredSegment = getSegmentAt (event.position);
    if (hoveredSegment >= 0 && ! event.mouseWasDraggedSinceMouseDown())
        report (hoveredSegment);
    repaint();
}

bool AppearanceSwitchComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    if (! keyboardNavigationActive || key == juce::KeyPress::spaceKey)
        return false;

    // Arrows stop at the ends without wrapping: right from 2 stays at 2 and is still reported.
    // Return reports the current segment again.
    auto index = selectedIndex();
    if (key == juce::KeyPress::rightKey)
        index = juce::jmin (index + 1, 2);
    else if (key == juce::KeyPress::leftKey)
        index = juce::jmax (index - 1, 0);
    else if (key != juce::KeyPress::returnKey)
        return false;

    report (index);
    repaint();
    return true;
}

void AppearanceSwitchComponent::paint (juce::Graphics& g)
{
    const auto fw = (float) juce::jmax (getWidth() - 2, 0), fh = (float) juce::jmax (getHeight() - 2, 0);

    g.setColour (Theme::softShadow.get());
    g.fillRoundedRectangle (1.0f, 2.5f, fw, fh, 7.0f);

    const auto top = Theme::raisedField.get().brighter (isMouseOver (true) ? 0.08f : 0.03f);
    g.setGradientFill (juce::ColourGradient (top, fw / 2.0f + 1.0f, 1.0f, Theme::window.get(), fw / 2.0f + 1.0f, fh + 1.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, fw, fh, 7.0f);

    const auto selected = getSegmentBounds (selectedIndex());
    const juce::Rectangle<float> fill (selected.getX() + 2.0f, selected.getY() + 2.0f,
                                       juce::jmax (selected.getWidth() - 4.0f, 0.0f), juce::jmax (selected.getHeight() - 4.0f, 0.0f));
    g.setColour (Theme::pick (0x3DFF941F, 0x30C86400));
    g.fillRoundedRectangle (fill, 5.5f);
    g.setColour (Theme::pick (0xC2FF941F, 0xC2C86400));
    g.drawRoundedRectangle (fill.getX() + 0.5f, fill.getY() + 0.5f, juce::jmax (fill.getWidth() - 1.0f, 0.0f),
                            juce::jmax (fill.getHeight() - 1.0f, 0.0f), 5.5f, 1.0f);

    g.setColour (Theme::pick (0xC229302E, 0xC2B6C0CE));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (fw - 1.0f, 0.0f), juce::jmax (fh - 1.0f, 0.0f), 7.0f, 1.0f);

    Theme::paintFocusOutline (g, { 1.0f, 1.0f, fw, fh }, 7.0f, hasKeyboardFocus (true));

    // The same s as in getSegmentBounds, so the dividers stand on the left edges of segments 1 and
    // 2. They need more than 12 pixels of height, as 6 are left free at each end.
    const int s = juce::jmax (getWidth() - 4, 0) / 3;
    if (getHeight() > 12)
    {
        g.setColour (Theme::pick (0x8529302E, 0x85B6C0CE));
        g.fillRect (juce::Rectangle<float> ((float) (2 + s), 6.0f, 1.0f, (float) (getHeight() - 12)));
        g.fillRect (juce::Rectangle<float> ((float) (2 + 2 * s), 6.0f, 1.0f, (float) (getHeight() - 12)));
    }

    const int h = juce::jmax (getHeight() - 4, 0);
    for (int index = 0; index < 3; ++index)
    {
        const auto segment = getSegmentBounds (index);
        juce::Colour colour;
        if (index == selectedIndex())
            colour = Theme::highlight.get();
        else
            colour = Theme::pick (0xFFFFF5E8, 0xFF182331).withAlpha ((juce::uint8) (index == hoveredSegment ? 0xE6 : 0xAD));

        const juce::Drawable* icon = index == 1 ? sunIcon.get() : index == 2 ? moonIcon.get() : nullptr;
        if (icon != nullptr)
        {
            // Recolours a copy because replaceColour looks for black: after one change the
            // original would no longer contain it, and the next paint could not apply another
            // colour.
            auto copy = icon->createCopy();
            copy->replaceColour (juce::Colours::black, colour);
            copy->drawWithin (g, { segment.getX() + 8.0f, segment.getY() + 7.0f, juce::jmax (segment.getWidth() - 16.0f, 0.0f),
                                   juce::jmax ((float) h - 14.0f, 0.0f) },
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
            continue;
        }

        // Reached by the automatic segment, and by the other two when their icon is null.
        const char* text = index == 0 ? "AUTO" : index == 1 ? "L" : "D";
        g.setColour (colour);
        g.setFont (Theme::makeFont (0, juce::Font::bold));
        g.drawFittedText (text, juce::Rectangle<int> ((int) segment.getX() + 2, 2, juce::jmax ((int) segment.getWidth() - 4, 0), juce::jmax (h - 4, 0)),
                          juce::Justification::centred, 1);
    }
}

} // namespace Karvo::Pelorin
