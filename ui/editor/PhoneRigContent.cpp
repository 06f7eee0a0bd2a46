/*
 * Paints the backdrop behind the rig page's controls: a panel and its two headings, or nothing
 * until a non-empty rectangle has been set. The setter stores the rectangle and asks for a
 * repaint, and painting derives the heading positions from it afresh.
 */
#include "PhoneRigContent.h"

#include "PhoneRigLayout.h"
#include "ui/Theme.h"

namespace Karvo::Pelorin
{

AmpEditorComponent::PhoneRigContent::PhoneRigContent()
{
    setName ("Rig Page");
}

AmpEditorComponent::PhoneRigContent::~PhoneRigContent() = default;

void AmpEditorComponent::PhoneRigContent::setGlobalPanel (juce::Rectangle<int> panel)
{
    if (panel == globalPanel)
        return;

    globalPanel = panel;
    repaint();
}

void AmpEditorComponent::PhoneRigContent::paint (juce::Graphics& g)
{
    if (globalPanel.isEmpty())
        return;

    Theme::paintEditorPanel (g, globalPanel.toFloat(), 8.0f);

    // The headings come from the same grid that placed the controls.
    const auto layout = computePhoneGlobalPanelLayout (globalPanel);
    const auto headingColour = juce::Colour (Theme::pick (0xDB918A7A, 0xDB6F7B8A));
    g.setFont (Theme::makeFont (0, 0));
    g.setColour (headingColour);
    g.drawText ("GLOBAL CONTROLS", layout.headingLine, juce::Justification::centredLeft, true);

    // The heading stops short of the 44 pixels that hold the reset button: three 74-pixel columns
    // give 222, so the text and its rule take 178.
    const auto tone = layout.eqHeading.withTrimmedRight (juce::jmin (44, layout.eqHeading.getWidth()));

    if (tone.isEmpty())
        return;

    g.drawText ("TONE", tone, juce::Justification::centred, true);
    g.setColour (juce::Colour (Theme::pick (0x5729302E, 0x7AB6C0CE)));
    g.fillRect (tone.getX(), tone.getBottom(), tone.getWidth(), 1);
}

} // namespace Karvo::Pelorin
