#include "EqResetBehaviorPopover.h"

#include "ui/PopoverFrame.h"
#include "ui/Theme.h"
#include "ui/ThemeDrawable.h"

#include <PelorinThemeBinaryData.h>

namespace Karvo::Pelorin
{

EqResetBehaviorPopover::EqResetBehaviorPopover()
    : icon (makeThemeDrawable (PelorinThemeBinaryData::tone_eq_reset_settings_svg, PelorinThemeBinaryData::tone_eq_reset_settings_svgSize))
{
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    for (auto* option : { &dontResetOption, &pedalOption, &ampOption, &cabOption })
        addAndMakeVisible (option);

    dontResetOption.onClick = [this] { choose ({}); };
    pedalOption.onClick = [this]
    {
        auto chosen = behavior;
        chosen.resetOnPedalLoad = ! chosen.resetOnPedalLoad;
        choose (chosen);
    };
    ampOption.onClick = [this]
    {
        auto chosen = behavior;
        chosen.resetOnAmpLoad = ! chosen.resetOnAmpLoad;
        choose (chosen);
    };
    cabOption.onClick = [this]
    {
        auto chosen = behavior;
        chosen.resetOnCabLoad = ! chosen.resetOnCabLoad;
        choose (chosen);
    };
    setBehavior ({});
}

EqResetBehaviorPopover::~EqResetBehaviorPopover() = default;

void EqResetBehaviorPopover::choose (EqResetBehavior chosen)
{
    setBehavior (chosen);
    if (onChange)
        onChange (behavior);
}

void EqResetBehaviorPopover::setBehavior (EqResetBehavior newBehavior)
{
    behavior = newBehavior;
    dontResetOption.setSelected (! behavior.resetOnPedalLoad && ! behavior.resetOnAmpLoad && ! behavior.resetOnCabLoad);
    pedalOption.setSelected (behavior.resetOnPedalLoad);
    ampOption.setSelected (behavior.resetOnAmpLoad);
    cabOption.setSelected (behavior.resetOnCabLoad);
    repaint();
}

void EqResetBehaviorPopover::resized()
{
    PopoverRows rows (getWidth(), getHeight());
    auto row = [&rows] (int height) { return rows.take (height); };

    row (21);
    dontResetOption.setBounds (row (24));
    row (8);
    row (1);
    row (7);
    pedalOption.setBounds (row (24));
    row (5);
    ampOption.setBounds (row (24));
    row (5);
    cabOption.setBounds (row (24));
}

float EqResetBehaviorPopover::getSeparatorY() const
{
    float remaining = (float) juce::jmax (getHeight() - 18, 0);
    float y = 9.0f;
    for (float step : { 13.0f, 8.0f, 24.0f, 7.0f })
    {
        const auto taken = juce::jmin (step, remaining);
        y += taken;
        remaining -= taken;
    }
    return y + (remaining > 0.0f ? 0.5f : 0.0f);
}

void EqResetBehaviorPopover::paint (juce::Graphics& g)
{
    paintPopoverFrame (g, getLocalBounds(), accentColour);
    const auto cw = (float) juce::jmax (getWidth() - 24, 0);
    const auto ch = (float) juce::jmax (getHeight() - 18, 0);
    paintPopoverTitle (g, "Reset EQ behavior", icon.get(), accentColour, cw, juce::jmin (ch, 13.0f));

    g.setColour (Theme::pick (0x524E5149, 0x667D8B9B));
    g.fillRect (juce::Rectangle<float> (12.0f, getSeparatorY() - 0.5f, cw, 1.0f));
}

} // namespace Karvo::Pelorin
