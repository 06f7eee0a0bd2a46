#pragma once

// In the standalone application, the signals with which a desktop logout, a system
// shutdown or a terminal end a program (SIGTERM, SIGHUP, SIGINT) end it as its close
// button does: the application quits and JUCE's standalone wrapper writes the plug-in's
// state on the way out, so the next start has the rig again. (JUCE's own handling of
// SIGINT quits without writing the state, and the other two kill the program.)
//
// A signal handler may call next to nothing: it only records the signal (a lock-free
// count) and writes one byte to a pipe whose reading end the message thread's event loop
// watches; the message thread then asks the application to quit. A second signal, sent
// when the first seemed to do nothing, ends the program at once with that signal's
// default action. In a plug-in the host owns the process's signals, so nothing is
// installed there.

namespace Karvo::Pelorin::StandaloneQuitSignals
{

// [message thread] In the standalone application, installs the handlers (once per
// process) until JUCE shuts down; does nothing in a plug-in.
void installInStandalone();

} // namespace Karvo::Pelorin::StandaloneQuitSignals
