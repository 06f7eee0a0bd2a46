// The library location setting ("tone3000-settings.json") as a user's editor or another
// program may leave it: read as a controller reads it when it starts, the library root
// chosen, and the setting repaired when its value was refused. A repaired setting must be
// taken as it is at the next start, naming the same root, so that a refused value is never
// tried again and the root does not move from one start to the next.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"
#include "InputFile.h"

#include "library/LibraryLocation.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;

    fuzzenv::initialise();
    static const auto settings = fuzzenv::freshFolder ("location").getChildFile ("tone3000-settings.json");
    fuzzinput::writeFile (settings, data, size);

    const auto first = tone3000::LibraryLocation::resolve (settings);
    first.repairSettingIfNeeded (settings);
    const auto next = tone3000::LibraryLocation::resolve (settings);

    if (next.rewriteSetting || next.root != first.root)
    {
        std::fprintf (stderr, "the root moved from %s to %s%s\n", first.root.getFullPathName().toRawUTF8(),
                      next.root.getFullPathName().toRawUTF8(), next.rewriteSetting ? ", and the repaired setting was refused" : "");
        std::abort();
    }

    return 0;
}
