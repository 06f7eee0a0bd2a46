#pragma once

// Binds knobs and switches to the rig's parameters without the parameters ever calling
// back into the editor. JUCE 7's own attachments post an update from whichever thread
// changes a parameter, the host's audio thread included; here a message-thread timer
// reads each parameter's value (an atomic read) and moves the control when it changed,
// so automation reaches the editor with nothing done on the audio thread.
//
// Controls write their parameter on the message thread: a drag is one change gesture, a
// change outside a drag (a click, a typed value, a key step) is one gesture of its own.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace Karvo::Pelorin
{

class ParameterPoll : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 30;

    ParameterPoll();
    ~ParameterPoll() override;

    // [message thread] Gives the slider the parameter's range and text conversions (keeping
    // conversions already set) and its current value; replaces an earlier binding of it.
    void attach (juce::Slider& slider, juce::RangedAudioParameter& parameter);

    // [message thread] The button's toggle state follows the parameter (on at 0.5 and above);
    // a click writes it. `onPolledChange` runs when the poll moves the button.
    void attach (juce::Button& button, juce::RangedAudioParameter& parameter, std::function<void()> onPolledChange = {});

    // [message thread] Moves every control whose parameter changed since the last look.
    void sync();

    // [message thread] Drops every binding (before the controls go).
    void detachAll();

    int getNumBindings() const noexcept { return static_cast<int> (bindings.size()); }

private:
    struct Binding;
    struct SliderBinding;
    struct ButtonBinding;

    void timerCallback() override { sync(); }

    std::vector<std::unique_ptr<Binding>> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPoll)
};

} // namespace Karvo::Pelorin
