// The second process of the library's two-process tests. It inherits the test's HOME
// and TMPDIR, so it sees the same application-data folder and the same lock files.
//
//   library_peer session <ready file> <release file>
//       opens the temporary download session, writes its session id to the ready file,
//       waits until the release file exists, then leaves the session.
//   library_peer recent <count> <first id>
//       records <count> models of as many tones (ids from <first id> on) in the recent
//       models, one by one, as a second plug-in instance would.

#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"

#include <juce_core/juce_core.h>

namespace
{

using namespace Karvo::Pelorin::Tone3000;

// Waits for `file` for at most a minute, a hang guard only.
bool waitForFile (const juce::File& file)
{
    for (int i = 0; i < 6000; ++i)
    {
        if (file.exists())
            return true;
        juce::Thread::sleep (10);
    }
    return false;
}

int runSession (const juce::File& ready, const juce::File& release)
{
    TempSessionStore store (StoragePaths::tempRootDirectory());
    ready.replaceWithText (store.getSessionId());
    return waitForFile (release) ? 0 : 2;
}

int runRecent (int count, std::int64_t firstId)
{
    RecentModelsStore store (StoragePaths::recentModelsFile());

    for (int i = 0; i < count; ++i)
    {
        Model model;
        model.id = model.toneId = firstId + i;
        model.name = "peer";
        model.gear = "amp";
        model.format = "nam";

        Tone tone;
        tone.id = firstId + i;
        tone.gear = "amp";
        tone.format = "nam";
        store.recordModel (model, tone);
    }

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv, argc);

    if (args.size() == 4 && args[1] == "session")
        return runSession (juce::File (args[2]), juce::File (args[3]));

    if (args.size() == 4 && args[1] == "recent")
        return runRecent (args[2].getIntValue(), args[3].getLargeIntValue());

    return 1;
}
