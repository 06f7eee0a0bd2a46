/*
 * Walks a folder tree and collects the regular files whose names carry the preset extension. Every
 * directory met is identified by its device and inode, and the walk goes down only into one whose
 * pair was not yet in the visited set. File system errors arrive as error codes, so an unreadable
 * place shortens the list instead of throwing.
 */
#include "presets/PresetFolderScan.h"

#include "presets/PresetFileFormat.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <utility>

namespace BrixPresetMenu::PresetFolderScan
{
namespace
{

namespace fs = std::filesystem;

// A folder's identity whatever path leads to it.
bool identityOf (const fs::path& path, std::pair<dev_t, ino_t>& identity)
{
    struct stat info {};

    // stat follows links, so a link and the folder it points to give the same pair.
    if (::stat (path.c_str(), &info) != 0)
        return false;

    identity = { info.st_dev, info.st_ino };
    return true;
}

} // namespace

juce::Array<juce::File> listPresetFiles (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    const fs::path root (folder.getFullPathName().toStdString());
    std::set<std::pair<dev_t, ino_t>> visited;
    std::pair<dev_t, ino_t> identity;

    // The root is entered first, so a link below that leads back to it counts as visited.
    if (identityOf (root, identity))
        visited.insert (identity);

    std::error_code error;
    fs::recursive_directory_iterator walk (root, fs::directory_options::follow_directory_symlink
                                                     | fs::directory_options::skip_permission_denied,
                                           error);

    // An error while advancing ends the walk; the files found until then are still returned.
    for (const fs::recursive_directory_iterator end; ! error && walk != end; walk.increment (error))
    {
        const auto& entry = *walk;
        std::error_code typeError;

        if (entry.is_directory (typeError))
        {
            // A folder seen before (a link loop or a second link to it) is not entered again.
            if (! identityOf (entry.path(), identity) || ! visited.insert (identity).second)
                walk.disable_recursion_pending();

            // A directory is never listed itself, even when its name ends in the extension.
            continue;
        }

        // Pipes, devices and dangling links are no presets.
        if (! entry.is_regular_file (typeError))
            continue;

        const juce::String name (juce::CharPointer_UTF8 (entry.path().filename().c_str()));

        if (PresetFileFormat::hasPresetExtension (name, extension))
            files.add (juce::File (juce::String (juce::CharPointer_UTF8 (entry.path().c_str()))));
    }

    return files;
}

} // namespace BrixPresetMenu::PresetFolderScan
