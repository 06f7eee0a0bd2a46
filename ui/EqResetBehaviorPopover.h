#pragma once

// The floating panel "Reset EQ behavior" with four rows: "Don't reset" clears the three
// flags, each other row toggles its own. Every change the user makes is reported through
// onChange; the owner stores it. The owner shows, hides and places the popover (218 x 166
// below its settings button); choosing a row leaves it open.

#include "ui/EqResetBehavior.h"
#include "ui/EqResetOptionButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class EqResetBehaviorPopover : public juce::Component
{
public:
    // [message thread] All flags clear, "Don't reset" ticked.
    EqResetBehaviorPopover();
    ~EqResetBehaviorPopover() override;

    // [message thread] Shows a value (ticks the rows) without calling onChange.
    void setBehavior (EqResetBehavior newBehavior);
    EqResetBehavior getBehavior() const noexcept { return behavior; }

    // [message thread] The separator's y for the popover's height.
    float getSeparatorY() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    EqResetOptionButton dontResetOption { "Don't reset" };
    EqResetOptionButton pedalOption { "Reset on Pedal loaded" };
    EqResetOptionButton ampOption { "Reset on Amp loaded" };
    EqResetOptionButton cabOption { "Reset on Cab loaded" };
    std::unique_ptr<juce::Drawable> icon;
    // Outline and icon colour; the owner sets the accent on each theme change.
    juce::Colour accentColour { 0xFFFFA500 };
    std::function<void (EqResetBehavior)> onChange;

private:
    void choose (EqResetBehavior chosen);

    EqResetBehavior behavior;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqResetBehaviorPopover)
};

} // namespace Karvo::Pelorin
