#pragma once

// A transparent, always-on-top catcher laid under a popover: a press anywhere on it
// reports onDismiss, with which the owner closes its popovers.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class PdcOffsetDismissOverlay : public juce::Component
{
public:
    // [message thread] The owner sizes it over its whole area and keeps the popover in
    // front of it.
    explicit PdcOffsetDismissOverlay (std::function<void()> dismiss)
        : onDismiss (std::move (dismiss))
    {
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (true, false);
    }

    ~PdcOffsetDismissOverlay() override = default;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onDismiss)
            onDismiss();
    }

    std::function<void()> onDismiss;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcOffsetDismissOverlay)
};

} // namespace Karvo::Pelorin
