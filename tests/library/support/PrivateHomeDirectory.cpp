// Gives every library test process a home folder of its own, under the build tree.
//
// The library keeps its data below the user's application-data and documents folders,
// which JUCE finds through HOME. Test processes run in parallel and must neither touch
// the real user's folders nor each other's, and they cannot live in the temporary folder:
// the library refuses roots there. So HOME points at a fresh folder before main.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class PrivateHomeDirectory
{
public:
    PrivateHomeDirectory()
    {
        std::error_code ignored;
        std::filesystem::create_directories (PELORIN_TEST_HOME_PARENT, ignored);

        std::string pattern = std::string (PELORIN_TEST_HOME_PARENT) + "/home-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort(); // running on in the real home could damage the user's library

        path = pattern;
        setenv ("HOME", path.c_str(), 1);
    }

    ~PrivateHomeDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

private:
    std::string path;
};

const PrivateHomeDirectory privateHomeDirectory;

} // namespace
