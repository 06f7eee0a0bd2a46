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
        // The entry's type as the listing read it, followed through links; only a link (or a
        // file system that gives no type) costs a look at the file itself, so a library of a
        // hundred thousand files opens without as many status calls.
        std::error_code statusError;
        const bool folderHere = entry.is_directory (statusError);
        if (statusError)
            continue;

        if (folderHere)
            listInto (entry.path(), visited, files);
        else if (entry.is_regular_file (statusError) && ! statusError)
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
