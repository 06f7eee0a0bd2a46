// Private homes for the tests that run as scripts (the standalone application, the
// keyring), made and removed as PrivateHome.h makes them for the test executables.
//
//   pelorin_private_home_tool create <pid>    prints the path of a new home for the process
//                                             <pid> (the script: the home stays while it runs)
//   pelorin_private_home_tool remove <home>   removes it, its lock files and the empty parent

#include "PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "create") == 0 && std::atol (argv[2]) > 0)
    {
        std::string whyNot;
        const auto home = testfolders::createPrivateHome (whyNot, std::atol (argv[2]));
        if (home.empty())
        {
            std::fprintf (stderr, "no home folder outside the temporary locations could be made: %s\n", whyNot.c_str());
            return 1;
        }

        std::printf ("%s\n", home.c_str());
        return 0;
    }

    if (argc == 3 && std::strcmp (argv[1], "remove") == 0)
    {
        testfolders::removePrivateHome (argv[2]);
        return 0;
    }

    std::fprintf (stderr, "usage: %s create <pid> | remove <home>\n", argv[0]);
    return 2;
}
