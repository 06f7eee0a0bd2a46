// The temporary-session manifest ("manifest.json") as another instance, a crashed one or
// another program may leave it: an instance opens the session (joining the one it names
// or starting a new one and retiring the old folder), lists and unlists a download in it,
// refreshes its entry and leaves.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "InputFile.h"

#include "library/TempSessionStore.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;

    fuzzenv::initialise();
    static const auto root = fuzzenv::freshTempRoot();

    // The session folder the seeds name, as an earlier run left it.
    root.getChildFile ("sessions/0123456789abcdef0123456789abcdef/downloads/model-5-Twin.nam").create();
    fuzzinput::writeFile (root.getChildFile ("manifest.json"), data, size);

    {
        tone3000::TempSessionStore store (root);
        const auto download = store.downloadsDirectory().getChildFile ("model-9-Fresh.nam");
        download.create();
        store.registerFile (download);
        store.registerFile (root.getChildFile ("sessions/0123456789abcdef0123456789abcdef/downloads/model-5-Twin.nam"));
        store.refreshLastSeen();
        store.unregisterFile (download);
    }

    fuzzenv::dispatchPendingMessages();
    return 0;
}
