/*
 * Builds a shell command from quoted words, runs it to the end and returns its exit code with the
 * text it sent to stderr. The other helpers prepare and read the files such a run works on, with
 * floats stored as their bytes in memory. Error text passes through one fixed file in the
 * temporary directory, so runs within a process must follow one another.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace toolstest
{
namespace
{

// One word for the shell: single quotes, with any single quote closed, escaped, reopened.
std::string quoted (const std::string& word)
{
    std::string result (1, '\'');

    for (const char c : word)
    {
        // Between single quotes the shell takes all other characters literally. The word it's
        // becomes 'it'\''s'.
        if (c == '\'')
            result.append ("'\\''");
        else
            result.push_back (c);
    }

    result.push_back ('\'');
    return result;
}

std::string readText (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

} // namespace

ToolResult runTool (const std::string& program, const std::vector<std::string>& arguments)
{
    const auto errorsFile = std::filesystem::temp_directory_path() / "tool-errors.txt";
    std::string command = quoted (program);

    for (const auto& argument : arguments)
    {
        command.push_back (' ');
        command.append (quoted (argument));
    }

    command.append (" > /dev/null 2> ");
    command.append (quoted (errorsFile.string()));
    // With an empty stdin, a tool that tries to read input sees the end at once instead of hanging
    // the test.
    command.append (" < /dev/null");

    ToolResult result;
    const int status = std::system (command.c_str());
    // The status holds an exit code only after a normal exit; otherwise the result is -1. A
    // program the shell cannot find gives 127.
    result.exitCode = (status != -1 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
    result.errors = readText (errorsFile);
    return result;
}

std::filesystem::path freshFolder()
{
    // Null when no test is running, so this may be called only from a test or its fixture.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = std::filesystem::temp_directory_path() / (std::string (test->test_suite_name()) + "." + test->name());
    // Clears what an earlier run left. A second call in the same test empties the folder again.
    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder);
    return folder;
}

std::vector<float> readFloats (const std::filesystem::path& file)
{
    const auto bytes = readText (file);
    // Division drops an incomplete last sample: 6 bytes give one float.
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    return samples;
}

bool writeFloats (const std::filesystem::path& file, const std::vector<float>& samples)
{
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    return static_cast<bool> (stream);
}

bool writeText (const std::filesystem::path& file, const std::string& text)
{
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream << text;
    return static_cast<bool> (stream);
}

} // namespace toolstest
