// What the desktop's settings tool prints for its colour-scheme setting, as another
// desktop, a wrapper script on the PATH or a damaged configuration may have it print (up to
// the read's 256-byte bound): read as the appearance manager reads it in automatic mode.

#include "FuzzTarget.h"

#include "ui/SystemAppearance.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The read keeps no more than its bound, and the tool's bytes end up in a string.
    constexpr std::size_t readBound = 256;
    if (size > readBound)
        return 0;

    Karvo::Pelorin::SystemAppearance::isDarkColourScheme (std::string (reinterpret_cast<const char*> (data), size));
    return 0;
}
