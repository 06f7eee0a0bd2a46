/*
 * Looks up TMPDIR once, on the first call, and returns the same stored string from then on.
 */
#include "SystemTemporaryFolder.h"

#include <cstdlib>

namespace testfolders
{

const std::string& systemTemporaryFolder()
{
    static const std::string folder = []
    {
        const char* value = std::getenv ("TMPDIR");
        return std::string ((value != nullptr && *value != '\0') ? value : "/tmp");
    }();
    return folder;
}

} // namespace testfolders
