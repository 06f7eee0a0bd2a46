#pragma once

// Whether the desktop asks for a dark appearance. The desktop's colour-scheme setting
// (org.gnome.desktop.interface color-scheme, read through the gsettings tool) counts as
// dark when it is "prefer-dark"; any other value, a missing tool or a desktop without the
// setting counts as bright. Tests replace the provider so that no desktop is consulted.

#include <functional>
#include <string>

namespace Karvo::Pelorin::SystemAppearance
{

using Provider = std::function<bool()>;

// [message thread] Asks the current provider (the desktop's setting unless replaced).
bool isDarkModeActive();

// [message thread] Replaces the provider; an empty one goes back to the desktop's setting.
void setProviderForTesting (Provider provider);

// [message thread] Reads the desktop's colour-scheme setting now: at most 2 s in all for
// starting the gsettings tool, its output (at most 256 bytes) and its end; a tool that has
// not ended by then is killed with the processes it started, and counts as bright.
bool readDesktopColourScheme();

// [any thread] Whether the tool's output (the value quoted, as in 'prefer-dark', and a line
// end) names the dark scheme; output that is not UTF-8 does not.
bool isDarkColourScheme (const std::string& toolOutput);

} // namespace Karvo::Pelorin::SystemAppearance
