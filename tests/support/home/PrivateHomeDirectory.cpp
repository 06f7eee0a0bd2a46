// Gives every test process a home folder of its own, outside the temporary locations.
//
// Test processes run in parallel and must neither touch the real user's folders (the
// library, the settings, the desktop's appearance setting, the keyring) nor each other's,
// and they cannot live in a temporary location: the library refuses roots there. So HOME
// points at a fresh folder (PrivateHome.h) before main, and the folder goes at exit.

#include "PrivateHome.h"

#include <cstdio>
#include <cstdlib>

namespace
{

struct PrivateHomeDirectory
{
    PrivateHomeDirectory()
    {
        if (! home.path().empty())
            return;

        // Running on in the real home could damage the user's library.
        std::fprintf (stderr, "No home folder outside the temporary locations could be made for the test: %s\n",
                      home.whyNot().c_str());
        std::abort();
    }

    const testfolders::ScopedPrivateHome home;
};

const PrivateHomeDirectory privateHomeDirectory;

} // namespace
