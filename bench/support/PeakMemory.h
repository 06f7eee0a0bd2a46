#pragma once

// The memory a benchmarked step takes: the process's resident set before it and the
// high-water mark after it, the mark reset (and freed memory handed back) just before.

#include <malloc.h>

#include <fstream>
#include <string>

namespace benchassets
{

// VmHWM (the high-water mark) or VmRSS (the current resident set), in bytes.
inline double residentBytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::string key = std::string (field) + ":";
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (key.size())) * 1024.0;
    return 0.0;
}

// Hands freed memory back to the system and starts the high-water mark again from the
// resident set that is left; returns that set, the baseline of the step that follows.
inline double resetPeak()
{
    ::malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
    return residentBytes ("VmRSS");
}

// What the process held above `baseline` at its peak since the last resetPeak.
inline double peakAbove (double baseline)
{
    return residentBytes ("VmHWM") - baseline;
}

} // namespace benchassets
