#pragma once

// Files other people name (in a saved state, a library index, a folder the user picked)
// are read only when they are regular files. Opening a named pipe for reading waits for a
// writer for ever, and a device such as /dev/zero never ends, so a reader handed one would
// hold its thread (the message thread, a loader's thread) for good.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

// [any thread] Whether `file` is a regular file, symbolic links followed: not a folder,
// device, pipe or socket. False for an empty path, a missing file or a dangling link.
bool isRegularFile (const juce::File& file);

} // namespace Karvo::Pelorin
