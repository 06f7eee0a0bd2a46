#pragma once

// The look of the tone browser's search field, category and sort selectors, their popup
// menus and the results' scroll bar, in the bright and dark themes. It keeps no state: every
// colour comes from darkAppearanceActive when it draws. Menus opened by a selector whose
// property "toneBrowserCategoryComboBox" is true draw their items as category pills. The
// zoom field of the editor header shows its popup menu with it too.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::ToneBrowser
{

class ToneBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToneBrowserLookAndFeel() = default;
    ~ToneBrowserLookAndFeel() override = default;

    // [message thread] The colour of a category item's text ("Pedals", "Amps", ...; the
    // text colour for any other).
    static juce::Colour categoryItemColour (const juce::String& itemText);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical, int thumbStart,
                        int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                               int& idealHeight, const juce::PopupMenu::Options&) override;
    int getMenuWindowFlags() override;
    void preparePopupMenuWindow (juce::Component& window) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // The thumb rectangle drawn for a vertical bar; empty when nothing is drawn.
    static juce::Rectangle<int> verticalThumbBounds (int x, int y, int width, int height, int thumbStart, int thumbSize);
};

} // namespace Karvo::Pelorin::ToneBrowser
