/*
 * Ties sliders and buttons to host parameters in both directions. Towards the control, sync
 * compares each parameter's normalised value with the one last shown and updates the control only
 * on a difference. Towards the host, the control's listener writes the value inside a change
 * gesture and records it as shown, so the next sync does not take it for an outside change.
 * Attached controls and parameters must outlive their bindings.
 */
#include "ParameterPoll.h"

namespace Karvo::Pelorin
{

struct ParameterPoll::Binding
{
    explicit Binding (juce::RangedAudioParameter& p) : parameter (p) {}
    virtual ~Binding() = default;
    virtual void sync() = 0;
    virtual const juce::Component* control() const = 0;

    juce::RangedAudioParameter& parameter;
    // Normalised values lie in 0 to 1, so -1 makes the first sync take the parameter's value in
    // every case.
    float shownValue = -1.0f;
};

struct ParameterPoll::SliderBinding final : Binding, private juce::Slider::Listener
{
    SliderBinding (juce::Slider& s, juce::RangedAudioParameter& p) : Binding (p), slider (s)
    {
        const auto range = parameter.getNormalisableRange();
        // The slider converts through the parameter's own range, so skew and snapping agree on
        // both sides. The range is captured by value and does not depend on this binding's
        // lifetime.
        slider.setNormalisableRange ({ (double) range.start, (double) range.end,
                                       [range] (double, double, double proportion) { return (double) range.convertFrom0to1 ((float) proportion); },
                                       [range] (double, double, double value) { return (double) range.convertTo0to1 ((float) value); },
                                       [range] (double, double, double value) { return (double) range.snapToLegalValue ((float) value); } });
        slider.setDoubleClickReturnValue (true, (double) range.convertFrom0to1 (parameter.getDefaultValue()));

        // A text function the slider already has is kept. The one set here refers to the parameter
        // and stays on the slider after the binding is gone.
        if (! slider.textFromValueFunction)
            slider.textFromValueFunction = [&param = parameter] (double value)
            { return param.getText (param.convertTo0to1 ((float) value), 0); };

        if (! slider.valueFromTextFunction)
            slider.valueFromTextFunction = [&param = parameter] (const juce::String& text)
            { return (double) param.convertFrom0to1 (param.getValueForText (text)); };

        // The first sync runs before the listener is added, so showing the initial value writes
        // nothing back to the parameter.
        sync();
        slider.addListener (this);
    }

    ~SliderBinding() override
    {
        slider.removeListener (this);

        // Closes a gesture left open when the binding goes away in the middle of a drag, since the
        // host expects each begin to have its end.
        if (dragging)
            parameter.endChangeGesture();
    }

    void sync() override
    {
        const float value = parameter.getValue();

        if (value == shownValue)
            return;

        shownValue = value;
        // The slider notifies synchronously so its other listeners hear the change; the flag keeps
        // sliderValueChanged from sending the same value back to the host.
        const juce::ScopedValueSetter<bool> guard (updatingControl, true);
        slider.setValue ((double) parameter.convertFrom0to1 (value), juce::sendNotificationSync);
    }

    const juce::Component* control() const override { return &slider; }

    void sliderValueChanged (juce::Slider*) override
    {
        if (updatingControl)
            return;

        const float normalised = parameter.convertTo0to1 ((float) slider.getValue());
        shownValue = normalised;

        // During a drag the gesture is already open. Any other change, such as a setValue from
        // other code, gets a short gesture of its own.
        if (dragging)
        {
            parameter.setValueNotifyingHost (normalised);
            return;
        }

        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    void sliderDragStarted (juce::Slider*) override
    {
        dragging = true;
        parameter.beginChangeGesture();
    }

    void sliderDragEnded (juce::Slider*) override
    {
        if (! dragging)
            return;

        dragging = false;
        parameter.endChangeGesture();
    }

    juce::Slider& slider;
    bool updatingControl = false;
    bool dragging = false;
};

struct ParameterPoll::ButtonBinding final : Binding, private juce::Button::Listener
{
    ButtonBinding (juce::Button& b, juce::RangedAudioParameter& p, std::function<void()> changed)
        : Binding (p), button (b), onPolledChange (std::move (changed))
    {
        // onPolledChange is already set, so it can run during attach when the button's state
        // differs from the parameter.
        sync();
        button.addListener (this);
    }

    ~ButtonBinding() override { button.removeListener (this); }

    void sync() override
    {
        const float value = parameter.getValue();

        if (value == shownValue)
            return;

        shownValue = value;
        // Values from 0.5 up mean on. A move from 0.6 to 0.8 is recorded but leaves the button
        // alone and does not call onPolledChange.
        const bool on = value >= 0.5f;

        if (button.getToggleState() != on)
        {
            button.setToggleState (on, juce::dontSendNotification);

            if (onPolledChange)
                onPolledChange();
        }
    }

    const juce::Component* control() const override { return &button; }

    void buttonClicked (juce::Button*) override
    {
        const float normalised = button.getToggleState() ? 1.0f : 0.0f;
        shownValue = normalised;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    juce::Button& button;
    std::function<void()> onPolledChange;
};

ParameterPoll::ParameterPoll()
{
    startTimer (pollIntervalMs);
}

ParameterPoll::~ParameterPoll()
{
    // The controls must still exist here, because each binding removes itself from its control as
    // a listener.
    stopTimer();
    detachAll();
}

void ParameterPoll::attach (juce::Slider& slider, juce::RangedAudioParameter& parameter)
{
    // A control has at most one binding. The old one is destroyed first, which removes its
    // listener and ends an open drag gesture before the new one is set up.
    std::erase_if (bindings, [&slider] (const auto& b) { return b->control() == &slider; });
    bindings.push_back (std::make_unique<SliderBinding> (slider, parameter));
}

void ParameterPoll::attach (juce::Button& button, juce::RangedAudioParameter& parameter, std::function<void()> onPolledChange)
{
    std::erase_if (bindings, [&button] (const auto& b) { return b->control() == &button; });
    bindings.push_back (std::make_unique<ButtonBinding> (button, parameter, std::move (onPolledChange)));
}

void ParameterPoll::sync()
{
    for (auto& binding : bindings)
        binding->sync();
}

void ParameterPoll::detachAll()
{
    bindings.clear();
}

} // namespace Karvo::Pelorin
