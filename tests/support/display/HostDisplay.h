#pragma once

// The X display as a desktop host offers it to a plug-in window. Xvfb alone is a bare
// server: no window manager has created the atoms that JUCE only looks up (WM_PROTOCOLS,
// WM_STATE, the _NET_WM_* hints), so JUCE's window code sends requests with atom 0, and
// a program that installs no X error handler is killed by Xlib's default one. A real host
// runs under a window manager, enables Xlib's thread support before any other X call (the
// plug-in's copy of JUCE talks to its own display connection from its own message thread
// until an editor is attached), and never lets an X error end the process.

#include <cstdint>
#include <vector>

namespace hosttest
{

// Call once, before JUCE or the plug-in touch X: enables Xlib threads, interns the
// window-manager atoms, and installs an error handler that counts instead of exiting.
// Does nothing when no display is set or it cannot be opened; then `haveDisplay` is false.
void prepareHostDisplay();

// Closes the connection that keeps the interned atoms alive.
void closeHostDisplay();

// True when an X display was opened by `prepareHostDisplay`.
bool haveDisplay();

// X errors reported to this process since it started (any connection, either JUCE copy).
int xErrorCount();

// Sends the X window `window` a client message that means nothing to its program, so that
// the program's connection has something to read. Xlib reads events into its own queue
// while it waits for the reply to a request (JUCE asks the display whether its window has
// the focus, for one), and JUCE handles that queue only when more arrives on the
// connection; this makes it handle what is queued. Does nothing without a display.
void wakeEventReading (unsigned long window);

// The pixels (0xRRGGBB) of the area (x, y, width, height) of the X window `window` as the
// display shows it now, row by row: what a person looking at the screen sees. Empty
// without a display, or when the area does not lie inside the window.
std::vector<std::uint32_t> captureWindowArea (unsigned long window, int x, int y, int width, int height);

} // namespace hosttest
