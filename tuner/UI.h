#pragma once

// The tuner panel of the rig editor: the detected note with its octave, the deviation in
// cents, a cents meter with a moving dot, and a header with the "Auto Mute" switch, the
// editable reference pitch and a close button.
//
// It copies the detector's published result (under the detector's lock) every 33 ms while
// it is showing, and on becoming visible; what it draws is that copy. It writes only the
// detector's reference pitch (an atomic). The rig editor shows and hides it, activates the
// detector, tells it the appearance and handles its close and auto-mute callbacks (the
// muting itself is the editor's). Message thread only.

#include "tuner/CloseButton.h"
#include "tuner/Palette.h"
#include "tuner/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Karvo::Tuner
{

class UI : public juce::Component,
           private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 33;
    static constexpr double minimumReferenceHz = 430.0;
    static constexpr double maximumReferenceHz = 450.0;

    // [message thread] Shows `processor`, which must outlive the panel.
    explicit UI (Processor& processor);
    // [message thread] Does not deactivate the detector; the editor does that first.
    ~UI() override;

    // [message thread] The bright palette when true; repaints on a change.
    void setLightAppearance (bool light);
    // [message thread] The switch's state as the editor stored it; the same value does nothing.
    void setAutoMute (bool shouldAutoMute);

    // [message thread] Copies the detector's result and the reference, as each tick does.
    void refresh();
    // [message thread] Shows the detector's reference as a whole number of Hz (unless the
    // reference field is being edited).
    void updateReferenceLabel();
    // [message thread] What an edit of the reference field does with the text typed.
    void applyTypedReference (const juce::String& text);

    // [any thread] "+3.2 cents", "-12.0 cents", "0.0 cents".
    static juce::String formatCents (double cents);
    // [any thread] Where the dot sits along the track, 0 (-50 cents and below) to 1.
    static float centsToProportion (double cents);

    // [message thread] What paint draws from the copied result.
    juce::String getNoteText() const;
    juce::String getCentsText() const;
    juce::Colour getDotColour() const;
    // [any thread] The dot's colour for a result: in tune, within 8 cents, or out of tune.
    static juce::Colour getDotColourFor (const Processor::Result& result, bool light);
    juce::Rectangle<float> getMeterArea() const;
    // [message thread] The row of the note and cents texts, and how far it moved down to
    // clear the header row (0 when the cents text ends left of the header).
    juce::Rectangle<float> getTextRow() const;
    float getTextRowOffset() const;
    float getNoteColumnWidth() const;

    const Processor::Result& getLatest() const noexcept { return latest; }
    bool isLightAppearance() const noexcept { return lightAppearance; }
    bool getAutoMute() const noexcept { return autoMute; }

    juce::Label captionLabel;
    juce::Label referenceLabel;
    juce::ToggleButton autoMuteToggle;
    CloseButton closeButton;
    std::function<void()> onCloseRequested;
    std::function<void (bool)> onAutoMuteChanged;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void applyTheme();
    void autoMuteClicked();
    void paintMeter (juce::Graphics&, juce::Rectangle<float> area, const Palette&) const;

    Processor& processor;
    Processor::Result latest;
    bool lightAppearance = false;
    bool autoMute = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UI)
};

} // namespace Karvo::Tuner
