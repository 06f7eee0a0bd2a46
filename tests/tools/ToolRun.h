#pragma once

// Runs a built tool with arguments, as a shell user would, and reads what it wrote.

#include <filesystem>
#include <string>
#include <vector>

namespace toolstest
{

struct ToolResult
{
    int exitCode = -1;
    std::string errors; // what it wrote to stderr
};

// Runs `program` with `arguments` (each passed as one word) and waits for it.
ToolResult runTool (const std::string& program, const std::vector<std::string>& arguments);

// A new empty folder under the process's temporary folder, named after the running test.
std::filesystem::path freshFolder();

// The raw float32 samples of a file (empty when it cannot be read).
std::vector<float> readFloats (const std::filesystem::path& file);

// Writes samples as raw float32; false on failure.
bool writeFloats (const std::filesystem::path& file, const std::vector<float>& samples);

// Writes text to a file; false on failure.
bool writeText (const std::filesystem::path& file, const std::string& text);

} // namespace toolstest
