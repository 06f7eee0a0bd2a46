#pragma once

// Giving a test's window the display's keyboard focus, and knowing when JUCE has taken it
// in. JUCE answers the display's focus event for a window by handing the keyboard focus to
// the window itself (or to the control that last had it there), so an event handled after
// the test has moved the focus to a control takes it from that control again. The event
// can also lie unhandled for a long while: Xlib reads it into its own queue while JUCE
// waits for the reply to a request (asking the display whether the window has the focus
// is one), and JUCE reads that queue only when more arrives on its connection. So the
// wait below wakes JUCE's reading and ends on what JUCE does with the event, never on the
// display's answer or on a pause.

#include "display/HostDisplay.h"
#include "../MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace windowfocus
{

// `top` is a window on the desktop in which nothing holds the keyboard focus yet. Gives
// its window the display's focus and waits until JUCE has handled the focus event: then
// `top` or a control in it holds the keyboard focus. False when that did not happen within
// `timeoutMs`.
inline bool focusWindow (juce::Component& top, int timeoutMs = 10000)
{
    auto* peer = top.getPeer();

    // With the focus already inside, nothing would tell a handled event from a pending one.
    if (peer == nullptr || top.hasKeyboardFocus (true))
        return false;

    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    // Asked again until it is granted: the display refuses the focus to a window it does
    // not show yet (JUCE's request does nothing while the window has the focus).
    return messagepump::pumpUntil (
        [&]
        {
            peer->grabFocus();
            hosttest::wakeEventReading (window);
            return top.hasKeyboardFocus (true);
        },
        timeoutMs);
}

} // namespace windowfocus
