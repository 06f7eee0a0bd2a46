#pragma once

// The round close button of the audio settings overlay: a cross in a circle that lights up
// under the pointer. A click hands over to the callback the overlay gives it. Message
// thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Pelorin
{

class OverlayCloseButton : public juce::Button
{
public:
    // [message thread] `onClose` runs on each click; it may delete the button's owner.
    explicit OverlayCloseButton (std::function<void()> onClose);
    ~OverlayCloseButton() override = default;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;

private:
    std::function<void()> closeCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayCloseButton)
};

} // namespace Karvo::Pelorin
