/*
 * Checks a path's file type through std::filesystem.
 */
#include "loader/RegularFile.h"

#include <filesystem>
#include <system_error>

namespace Karvo::Pelorin
{

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    std::error_code error;
    // The error_code overload makes a failed lookup return false, not throw.
    return path.isNotEmpty() && std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), error);
}

} // namespace Karvo::Pelorin
