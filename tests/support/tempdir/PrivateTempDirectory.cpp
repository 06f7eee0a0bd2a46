// Gives every test process a temporary folder of its own.
//
// ctest runs test processes in parallel, and several of them create, fill and delete
// fixed folders under the temporary directory (the reload folder of in-memory model
// loads, for one). JUCE finds that directory through TMPDIR, so pointing TMPDIR at a
// fresh folder before main keeps one process from deleting another's files.

#include "SystemTemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class PrivateTempDirectory
{
public:
    PrivateTempDirectory()
    {
        std::string pattern = testfolders::systemTemporaryFolder() + "/pelorin-test-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
            return; // keep the shared folder rather than fail every test

        path = pattern;
        setenv ("TMPDIR", path.c_str(), 1);
    }

    ~PrivateTempDirectory()
    {
        if (path.empty())
            return;

        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

private:
    std::string path;
};

const PrivateTempDirectory privateTempDirectory;

} // namespace
