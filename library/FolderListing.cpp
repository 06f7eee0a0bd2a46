#include "library/FolderListing.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace Karvo::Pelorin::Tone3000::FolderListing
{
namespace
{

namespace fs = std::filesystem;

void listInto (const fs::path& folder, std::set<fs::path>& visited, juce::Array<juce::File>& files)
{
    std::error_code error;
    const auto resolved = fs::canonical (folder, error);
    if (error || ! visited.insert (resolved).second)
        return;

    fs::directory_iterator entries (folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;

    for (const auto& entry : entries)
    {
        std::error_code statusError;
        const auto status = fs::status (entry.path(), statusError); // follows links
        if (statusError)
            continue;

        if (fs::is_directory (status))
            listInto (entry.path(), visited, files);
        else if (fs::is_regular_file (status))
            files.add (juce::File (juce::String (entry.path().string())));
    }
}

} // namespace

juce::Array<juce::File> filesFollowingLinks (const juce::File& folder)
{
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;

    std::set<fs::path> visited;
    listInto (fs::path (folder.getFullPathName().toStdString()), visited, files);
    return files;
}

} // namespace Karvo::Pelorin::Tone3000::FolderListing
