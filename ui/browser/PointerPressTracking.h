#pragma once

// The two pointer-press values that the editor's focus handling shares with the browser's
// controls, beside keyboardNavigationActive: a press switches keyboard navigation off and
// is remembered (with its time) until the editor's focus-change handling has seen it, so
// that a focus change caused by the press does not switch navigation back on. Message
// thread only, like the flags they belong with.

#include "ui/ProcessFlags.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

// A pointer press happened and the editor's focus handling has not consumed it yet.
inline bool pointerPressPending = false;

// The monotonic time of the last pointer press in milliseconds; -1000 when reset.
inline double lastPointerPressTimeMs = -1000.0;

// [message thread] What a key handler does when it starts keyboard navigation.
inline void switchKeyboardNavigationOn()
{
    keyboardNavigationActive = true;
    pointerPressPending = false;
    lastPointerPressTimeMs = -1000.0;
}

// [message thread] What a component's mouseDown does.
inline void recordPointerPress()
{
    lastPointerPressTimeMs = juce::Time::getMillisecondCounterHiRes();
    pointerPressPending = true;
    keyboardNavigationActive = false;
}

} // namespace Karvo::Pelorin
