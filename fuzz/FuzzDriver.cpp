// Runs a fuzz target once over every file of the folders (or files) named on the command
// line, in name order, as CI does under AddressSanitizer and UndefinedBehaviorSanitizer:
// the seed corpus our generators write and the regression inputs kept in fuzz/regressions.
// A crash or a sanitizer report ends the process with the failing file named just before.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
std::vector<std::filesystem::path> inputsOf (const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;

    if (std::filesystem::is_directory (path))
    {
        for (const auto& entry : std::filesystem::directory_iterator (path))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                inputs.push_back (entry.path());
    }
    else if (std::filesystem::is_regular_file (path))
    {
        inputs.push_back (path);
    }

    std::sort (inputs.begin(), inputs.end());
    return inputs;
}
} // namespace

int main (int argc, char** argv)
{
    int count = 0;

    for (int i = 1; i < argc; ++i)
    {
        if (! std::filesystem::exists (argv[i]))
        {
            std::fprintf (stderr, "no such corpus: %s\n", argv[i]);
            return 2;
        }

        for (const auto& input : inputsOf (argv[i]))
        {
            std::ifstream stream (input, std::ios::binary);
            const std::vector<char> bytes ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
            std::fprintf (stderr, "running %s\n", input.c_str());
            LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
            ++count;
        }
    }

    std::fprintf (stderr, "%d inputs ran\n", count);
    return count > 0 ? 0 : 1;
}
