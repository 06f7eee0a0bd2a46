#pragma once

// Opens an address in the user's default web browser. The address goes to xdg-open as
// its own argument: no shell ever sees it, so nothing in it can run as a command.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [message thread] Starts xdg-open with `url`; false when it could not be started or the
// address is not an http(s) address.
bool openInSystemWebBrowser (const juce::URL& url);

// [message thread] Starts the program `arguments` names (its first entry) with the rest as
// its own arguments, never through a shell, and reaps it once it has exited; false when it
// could not be started.
bool startDesktopOpener (const juce::StringArray& arguments);

} // namespace Karvo::Pelorin::Tone3000
