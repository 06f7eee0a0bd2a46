/*
 * Builds JUCE alert windows in the program's theme and draws their box, icon and text. The look
 * and feel creates the window, adds buttons with their results and keys, then colours them and
 * moves them to a common row. Drawing applies the theme colours again, so an open window follows a
 * change of appearance at its next paint. The functions for button position, button colours and
 * icon are free functions that need no look and feel object.
 */
#include "AlertLookAndFeel.h"

#include "ui/FontOptions.h"
#include "ui/ProcessFlags.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{
namespace
{

// Runs at creation and again on each draw. It must come before the text is drawn, as drawAlertBox
// reads the text colour back from the window.
void applyWindowColours (juce::AlertWindow& window)
{
    window.setColour (juce::AlertWindow::backgroundColourId, Theme::raisedField.get());
    window.setColour (juce::AlertWindow::outlineColourId, Theme::lines.get());
    window.setColour (juce::AlertWindow::textColourId, Theme::text.get());
}

class ThemedAlertLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Returns a window that the caller owns. One button yields 0; two yield 1 and 0; three yield
    // 1, 2 and 0, so the last button, on Escape, is always the 0 result.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numberOfButtons,
                                          juce::Component* associatedComponent) override
    {
        auto window = std::make_unique<juce::AlertWindow> (title, message, iconType, associatedComponent);
        // The rounded box leaves the corners and a margin unpainted, so what lies behind has to
        // show through.
        window->setOpaque (false);
        applyWindowColours (*window);
        // Set before the buttons are added, because AlertWindow asks its look and feel for their
        // sizes. The window keeps this pointer, so the look and feel must outlive it.
        window->setLookAndFeel (this);

        const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
        // The first letter in lower case, so "Save" gives "s"; an empty text gives an empty string
        // and, through keyOf, no key.
        auto shortcut = [] (const juce::String& text) { return text.substring (0, 1).toLowerCase(); };

        if (numberOfButtons == 1)
        {
            window->addButton (button1, 0, escape, enter);
        }
        else if (numberOfButtons == 2 || numberOfButtons == 3)
        {
            const auto k1 = shortcut (button1);
            auto k2 = shortcut (button2);
            // One letter cannot serve two buttons. With "Save" and "Skip" the first keeps "s" and
            // the second is left without a letter.
            if (k2.equalsIgnoreCase (k1))
                k2 = {};
            auto keyOf = [] (const juce::String& character)
            { return character.isEmpty() ? juce::KeyPress() : juce::KeyPress ((int) character[0]); };

            if (numberOfButtons == 2)
            {
                window->addButton (button1, 1, enter, keyOf (k1));
                window->addButton (button2, 0, escape, keyOf (k2));
            }
            else
            {
                // With three buttons Return is given to none of them, and the third has Escape but
                // no letter.
                window->addButton (button1, 1, keyOf (k1));
                window->addButton (button2, 2, keyOf (k2));
                window->addButton (button3, 0, escape);
            }
        }

        // Has to follow the addButton calls, since it colours the children that exist at this
        // moment.
        applyAlertButtonColours (*window);

        // Read after the buttons are added, when the window has its height. Only the vertical
        // position changes; the x positions from JUCE's own layout stay.
        const int top = getAlertButtonTop (window->getHeight());
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->setTopLeftPosition (button->getX(), top);

        return window.release();
    }

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea, juce::TextLayout& layout) override
    {
        applyWindowColours (window);
        // A parent paints before its children, so the buttons show these colours in the same pass.
        applyAlertButtonColours (window);

        // The box keeps a margin of 3 on each side. The shadow has the same size but lies 2 lower,
        // so it ends 1 above the window's bottom edge and is not cut off.
        const auto bw = (float) juce::jmax (0, window.getWidth() - 6), bh = (float) juce::jmax (0, window.getHeight() - 6);
        g.setColour (Theme::pick (0x80000000, 0x2E778391));
        g.fillRoundedRectangle (3.0f, 5.0f, bw, bh, 7.0f);

        g.setGradientFill (juce::ColourGradient (Theme::pick (0xFF1C1E1C, 0xFFDDE4ED), bw / 2.0f + 3.0f, 3.0f,
                                                 Theme::pick (0xFF0A0D0E, 0xFFE3E8F0), bw / 2.0f + 3.0f, bh + 3.0f, false));
        g.fillRoundedRectangle (3.0f, 3.0f, bw, bh, 7.0f);

        // A strip over the top 18 pixels that fades out at 21, where it ends. It fades to the same
        // colour at zero alpha, so the tint does not shift on the way.
        const auto sheen = Theme::pick (0x14FFFFFF, 0x57F8FBFF);
        g.setGradientFill (juce::ColourGradient (sheen, bw / 2.0f + 3.0f, 3.0f, sheen.withAlpha ((juce::uint8) 0), bw / 2.0f + 3.0f, 21.0f, false));
        g.fillRoundedRectangle (3.0f, 3.0f, bw, 18.0f, 7.0f);

        g.setColour (Theme::pick (0xD929302E, 0xEBB6C0CE));
        // The half pixel offset and the size less 1 keep the line inside the body's edge.
        g.drawRoundedRectangle (3.5f, 3.5f, juce::jmax (0.0f, bw - 1.0f), juce::jmax (0.0f, bh - 1.0f), 7.0f, 1.0f);

        const auto tx = (float) textArea.getX(), ty = (float) textArea.getY();
        const auto tw = (float) textArea.getWidth(), th = (float) textArea.getHeight();
        juce::Rectangle<float> textBounds;
        if (window.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            drawAlertIcon (g, window.getAlertType(), { 27.0f, 29.0f, 42.0f, 42.0f });
            // The icon has a fixed place and ends at x = 69, while the text follows textArea. The
            // text starts 78 in and leaves 18 on the right, hence 96; the 69 taken from the height
            // is 16 above and 53 below.
            textBounds = { tx + 78.0f, ty + 16.0f, juce::jmax (0.0f, tw - 96.0f), juce::jmax (0.0f, th - 69.0f) };
        }
        else
        {
            textBounds = { tx + 18.0f, ty + 16.0f, juce::jmax (0.0f, tw - 54.0f), juce::jmax (0.0f, th - 69.0f) };
        }

        g.setColour (window.findColour (juce::AlertWindow::textColourId));
        layout.draw (g, textBounds);
    }

    // Asks for a drop shadow only, so the window requests no taskbar entry.
    int getAlertBoxWindowFlags() override { return juce::ComponentPeer::windowHasDropShadow; }
    int getAlertWindowButtonHeight() override { return 31; }
    juce::Font getAlertWindowTitleFont() override { return FontOptions (17.0f, juce::Font::bold); }
    juce::Font getAlertWindowMessageFont() override { return FontOptions (13.5f); }
    juce::Font getAlertWindowFont() override { return FontOptions (12.0f); }
};

} // namespace

juce::LookAndFeel_V4& getThemedAlertLookAndFeel()
{
    // Built on the first call and then shared. It is static because windows made by it hold a
    // pointer to it.
    static ThemedAlertLookAndFeel lookAndFeel;
    return lookAndFeel;
}

// A window 180 high gives (160 + 174 - 71) / 2 = 131.5, rounded to 132. Below 89 the first term
// stays at 69, so a height of 80 gives 36. The cast to double keeps the half until the rounding.
int getAlertButtonTop (int windowHeight)
{
    return juce::roundToInt ((double) (juce::jmax (69, windowHeight - 20) + juce::jmax (0, windowHeight - 6) - 71) * 0.5);
}

// Takes the theme's values at the time of the call, so it must run again after a change of
// appearance. It looks at direct children only and skips those that are not text buttons.
void applyAlertButtonColours (juce::Component& alertWindow)
{
    for (auto* child : alertWindow.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setColour (juce::TextButton::buttonColourId, Theme::raisedField.get());
            button->setColour (juce::TextButton::buttonOnColourId, Theme::accent.get());
            button->setColour (juce::TextButton::textColourOffId, Theme::text.get());
            button->setColour (juce::TextButton::textColourOnId, Theme::window.get());
        }
}

// Any type other than a warning gets the circle, even NoIcon, so a caller that wants no icon must
// test for it first, as drawAlertBox does.
void drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType iconType, juce::Rectangle<float> area)
{
    const bool dark = darkAppearanceActive;
    const auto colour = iconType == juce::MessageBoxIconType::WarningIcon ? Theme::pick (0xFFFF941F, 0xFFC86400)
                                                                          : Theme::pick (0xFF58A9FF, 0xFF1F79C8);
    // Fill and stroke share one colour and differ in alpha: about 22% and 88% in the dark
    // appearance, 16% and 78% in the light one.
    const auto fill = colour.withAlpha ((juce::uint8) (dark ? 0x38 : 0x29));
    const auto stroke = colour.withAlpha ((juce::uint8) (dark ? 0xE0 : 0xC7));
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (iconType == juce::MessageBoxIconType::WarningIcon)
    {
        juce::Path triangle;
        triangle.addTriangle (x + w / 2.0f, y, x + w, y + h, x, y + h);
        triangle = triangle.createPathWithRoundedCorners (4.0f);
        g.setColour (fill);
        g.fillPath (triangle);
        g.setColour (stroke);
        g.strokePath (triangle, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setFont (FontOptions (0.56f * h, juce::Font::bold).toFont());
        // The box starts 14% lower and still ends at the bottom of the area, which moves the mark
        // down into the wide part of the triangle. For a height of 42 the shift is about 5.9.
        g.drawText ("!", juce::Rectangle<float> (x, y + 0.14f * h, w, juce::jmax (0.0f, 0.86f * h)), juce::Justification::centred, false);
        return;
    }

    g.setColour (fill);
    g.fillEllipse (area);
    g.setColour (stroke);
    // Inset by half of the 1.2 stroke, so the ring's outer edge stays within the area.
    g.drawEllipse (x + 0.6f, y + 0.6f, juce::jmax (0.0f, w - 1.2f), juce::jmax (0.0f, h - 1.2f), 1.2f);
    g.setFont (FontOptions (0.58f * h, juce::Font::bold).toFont());
    g.drawText (iconType == juce::MessageBoxIconType::InfoIcon ? "i" : "?", area, juce::Justification::centred, false);
}

} // namespace Karvo::Pelorin
