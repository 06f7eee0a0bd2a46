#pragma once

// The two process-wide flags that every painter and shared control reads at each paint or
// key press. Both are written and read on the message thread only, so they need no
// synchronisation.

namespace Karvo::Pelorin
{

// True while the dark theme is active. Only the AppearanceManager writes it; before the
// manager exists it is true, so anything painted that early is painted dark.
inline bool darkAppearanceActive = true;

// True while the user moves through the editor with the keyboard: the rig editor sets it
// when Tab starts keyboard navigation and clears it on any mouse press. The shared
// controls act on Return and arrow keys, and draw their focus rings, only while it is set;
// none of them writes it.
inline bool keyboardNavigationActive = false;

} // namespace Karvo::Pelorin
