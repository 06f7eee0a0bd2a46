/*
 * Places the borrowed controls of the settings page and paints the text around them. Placement and
 * painting both compute the layout afresh from this component's size and two flags in the owner,
 * so rows and controls agree as long as the flags hold still between the two. The owner's controls
 * are placed only while they are children of this component.
 */
#include "PhoneSettingsContent.h"

#include "rig/PluginIdentity.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

namespace
{

// How much of a row's right end its control takes.
constexpr int themeControlRoom = 136, autoLoadControlRoom = 72, modelModeControlRoom = 80, audioControlRoom = 142;

// `size` centred in the rightmost `room` pixels of `row` (fewer when the row is narrower).
juce::Rectangle<int> rightControl (juce::Rectangle<int> row, int room, juce::Point<int> size)
{
    // An absent row yields an empty rectangle, which placeOwned in resized() takes as the sign to
    // hide the control.
    if (row.isEmpty())
        return {};

    const auto slot = row.removeFromRight (juce::jmin (row.getWidth(), room));
    // The size is kept even when the slot is smaller, so the control then overhangs it evenly. A
    // 288-pixel row from x = 16 with room 136 has its slot at 168 to 304, and a 132-pixel control
    // lands at 170 to 302.
    return juce::Rectangle<int> (size.x, size.y).withCentre (slot.getCentre());
}

void paintHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    if (area.isEmpty())
        return;

    g.setFont (Theme::makeFont (2, juce::Font::bold));
    g.setColour (juce::Colour (Theme::pick (0xEBFF941F, 0xEBC86400)));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

// A row's title over its subtitle, left of the control's room; the subtitle may wrap once.
void paintRow (juce::Graphics& g, juce::Rectangle<int> row, int controlRoom, const juce::String& title, const juce::String& subtitle)
{
    if (row.isEmpty())
        return;

    // The text ends 8 pixels before the control's room. Of a 58-pixel row, 46 remain between the
    // insets: 18 for the title and 28 for the subtitle's two lines.
    auto text = row.withTrimmedRight (juce::jmin (row.getWidth(), controlRoom + 8)).reduced (0, 6);
    g.setFont (Theme::makeFont (3, juce::Font::bold));
    g.setColour (Theme::text.get());
    g.drawText (title, text.removeFromTop (18), juce::Justification::centredLeft, true);
    g.setFont (Theme::makeFont (1, 0));
    g.setColour (Theme::mutedText.get());
    g.drawFittedText (subtitle, text, juce::Justification::topLeft, 2, 1.0f);
}

} // namespace

AmpEditorComponent::PhoneSettingsContent::PhoneSettingsContent (AmpEditorComponent& editor) : owner (editor)
{
    setName ("Settings Page");
}

AmpEditorComponent::PhoneSettingsContent::~PhoneSettingsContent() = default;

PhoneSettingsLayout AmpEditorComponent::PhoneSettingsContent::currentLayout() const
{
    // JUCE calls resized() only when the size changes, so a change of either flag alone needs an
    // explicit resized() and repaint() to show.
    return computePhoneSettingsLayout (getWidth(), getHeight(), owner.sizeSwitchAvailable, owner.audioSettingsAvailable);
}

void AmpEditorComponent::PhoneSettingsContent::resized()
{
    const auto layout = currentLayout();

    // The theme row does not depend on the flags, so this switch's visibility is left alone.
    if (owner.appearanceSwitch != nullptr && owner.appearanceSwitch->getParentComponent() == this)
        owner.appearanceSwitch->setBounds (rightControl (layout.themeRow, themeControlRoom, { 132, 36 }));

    // The rows name the controls, so the toggles carry no text of their own here.
    const auto placeOwned = [this] (juce::Component& control, juce::Rectangle<int> bounds)
    {
        // A control standing elsewhere in the editor keeps its bounds and visibility there, so
        // resized() must run again after one is moved in.
        if (control.getParentComponent() != this)
            return;

        control.setBounds (bounds);
        control.setVisible (! bounds.isEmpty());
    };

    placeOwned (owner.autoLoadSwitch, rightControl (layout.autoLoadRow, autoLoadControlRoom, { 64, 44 }));
    placeOwned (owner.modelSizeSwitch, rightControl (layout.modelModeRow, modelModeControlRoom, { 64, 44 }));
    placeOwned (owner.audioSetupButton, rightControl (layout.audioSetupRow, audioControlRoom, { 132, 44 }));
}

void AmpEditorComponent::PhoneSettingsContent::paint (juce::Graphics& g)
{
    const auto layout = currentLayout();

    paintHeading (g, layout.appearanceHeader, "Appearance");
    paintRow (g, layout.themeRow, themeControlRoom, "Theme", "Follow the system or choose a fixed appearance");
    paintHeading (g, layout.browserHeader, "Browser");
    paintRow (g, layout.autoLoadRow, autoLoadControlRoom, "Auto Load", "Load the first model when opening a tone");
    paintRow (g, layout.modelModeRow, modelModeControlRoom, "Model Mode", "Choose Lite or Full processing for this model");
    paintHeading (g, layout.audioHeader, "Audio");
    paintRow (g, layout.audioSetupRow, audioControlRoom, "Audio Setup", "Input, output, sample rate and buffer size");
    paintHeading (g, layout.aboutHeader, "About");

    if (! layout.versionRow.isEmpty())
    {
        const auto row = layout.versionRow;
        g.setFont (Theme::makeFont (0, juce::Font::bold));
        g.setColour (juce::Colour (Theme::pick (0xE0918A7A, 0xE06F7B8A)));
        g.drawText ("VERSION", row, juce::Justification::centredLeft, true);
        g.setFont (Theme::makeFont (3, 0));
        g.setColour (juce::Colour (Theme::pick (0xFFFFF5E8, 0xFF182331)));
        g.drawFittedText ("v" + PluginIdentity::get().versionString, row.withTrimmedLeft (juce::jmin (row.getWidth(), 80)),
                          juce::Justification::centredRight, 1);
    }

    // A rule under every row but the last one.
    g.setColour (juce::Colour (Theme::pick (0x5229302E, 0x70B6C0CE)));

    // The line is the row's own bottom pixel, so the auto-load row's rule sits directly above the
    // model mode row without shifting it.
    for (const auto& row : { layout.themeRow, layout.autoLoadRow, layout.modelModeRow, layout.audioSetupRow })
        if (! row.isEmpty())
            g.fillRect (row.getX(), row.getBottom() - 1, row.getWidth(), 1);
}

} // namespace Karvo::Pelorin
