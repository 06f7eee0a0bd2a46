#pragma once

// Removes folders taken out of use (old download sessions) without making the caller
// wait: one worker thread of the process deletes them with std::filesystem::remove_all,
// which removes symbolic links inside the folder as links and never follows them.
//
// The worker is joined when the process-wide queue is destroyed (at program exit or when
// the plug-in's library is unloaded), so no removal runs in code that is gone. A folder
// whose removal has not started by then stays under its ".deleting-" name, and the next
// session open removes it.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000::BackgroundRemoval
{

// [any thread] Queues the folder for removal; nothing when its path is empty or it is not
// a folder (a symbolic link to a folder is removed as a link).
void removeDirectory (const juce::File& folder);

// [any thread] Blocks until every queued removal has finished. For tests.
void waitUntilIdleForTesting();

} // namespace Karvo::Pelorin::Tone3000::BackgroundRemoval
