#pragma once

// An asynchronous message box with one owner: the box stays up until the user dismisses it
// or its ScopedMessageBox is destroyed or replaced, whichever comes first. A component that
// shows an error while it lives (a device list that could not open a channel) keeps the
// handle as a member, so that closing the component never leaves a box behind that still
// refers to it.
//
// Boxes go through a replaceable presenter: tests install one that records the texts and
// hands back what dismisses the box, so that no test ever waits on a modal window.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Karvo::Pelorin
{

class ScopedMessageBox
{
public:
    // Shows a box and returns what dismisses it; an empty function when there is nothing to
    // dismiss.
    using Presenter = std::function<std::function<void()> (juce::MessageBoxIconType icon, const juce::String& title,
                                                           const juce::String& message)>;

    // [message thread] Owns nothing.
    ScopedMessageBox() = default;
    // [message thread] Dismisses the box it owns, if it is still up.
    ~ScopedMessageBox();

    ScopedMessageBox (ScopedMessageBox&& other) noexcept;
    ScopedMessageBox& operator= (ScopedMessageBox&& other) noexcept;

    // [message thread] Shows a box with an "OK" button (or hands it to the presenter) and
    // returns its owner.
    static ScopedMessageBox show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    // [message thread] Dismisses the box now; afterwards the handle owns nothing.
    void close();

    // [message thread] Whether the handle still owns a box that has not been dismissed.
    bool isShowing() const;

    // [message thread] Replaces the alert window by `presenter`; an empty one brings the
    // window back.
    static void setPresenterForTesting (Presenter presenter);

private:
    explicit ScopedMessageBox (std::function<void()> dismiss, std::function<bool()> showing);

    std::function<void()> dismisser;
    std::function<bool()> showingQuery;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageBox)
};

} // namespace Karvo::Pelorin
