/*
 * Decides whether a path belongs below a given root, first by its text alone and then against the
 * disk. childOf() applies the text check before it joins the path to the root, and
 * deleteFileInside() applies the containment check before it removes anything. File system queries
 * take a std::error_code, so their failures turn into return values.
 */
#include "library/SafePaths.h"

#include <filesystem>
#include <system_error>

namespace Karvo::Pelorin::Tone3000::SafePaths
{
namespace fs = std::filesystem;

bool isSafeRelativePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/') || path.containsChar ('\\'))
        return false;

    // Refuses a drive prefix such as "C:"; the first character is not looked at, so "1:x" is
    // refused too.
    if (path.length() >= 2 && path[1] == ':')
        return false;

    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    // Whole names are compared, so "a/../b" is refused while "a..b" passes.
    juce::StringArray names;
    names.addTokens (path, "/", {});

    for (const auto& name : names)
        if (name == ".." || name.startsWithChar ('~'))
            return false;

    return true;
}

juce::File childOf (const juce::File& root, const juce::String& relativePath)
{
    if (root.getFullPathName().isEmpty() || ! isSafeRelativePath (relativePath))
        return {};

    return root.getChildFile (relativePath);
}

namespace
{

fs::path resolvedEntry (const fs::path& path)
{
    std::error_code error;
    const auto parent = fs::weakly_canonical (path.parent_path(), error);
    if (error)
        return {};
    // The last name is put back unresolved, so a link is judged by the folder it lies in, not by
    // its target.
    return parent / path.filename();
}

} // namespace

bool isInside (const juce::File& root, const juce::File& candidate)
{
    if (root.getFullPathName().isEmpty() || candidate.getFullPathName().isEmpty())
        return false;

    if (! candidate.isAChildOf (root))
        return false;

    std::error_code error;
    const auto resolvedRoot = fs::weakly_canonical (fs::path (root.getFullPathName().toStdString()), error);
    if (error)
        return false;

    const auto entry = resolvedEntry (fs::path (candidate.getFullPathName().toStdString()));
    if (entry.empty())
        return false;

    // Compares name by name, not as text, so "/data/ab" does not count as lying inside "/data/a".
    auto rootPart = resolvedRoot.begin();
    auto entryPart = entry.begin();

    for (; rootPart != resolvedRoot.end(); ++rootPart, ++entryPart)
    {
        if (rootPart->empty())
            continue; // the empty name after a trailing separator

        if (entryPart == entry.end() || *rootPart != *entryPart)
            return false;
    }

    // A name must be left over after the root's own; otherwise the entry is the root itself.
    return entryPart != entry.end();
}

bool isSessionId (const juce::String& text)
{
    return text.length() == 32 && text.containsOnly ("0123456789abcdefABCDEF");
}

bool isSymbolicLink (const juce::File& path)
{
    std::error_code error;
    return fs::is_symlink (fs::symlink_status (fs::path (path.getFullPathName().toStdString()), error));
}

bool deleteFileInside (const juce::File& root, const juce::File& candidate)
{
    if (! isInside (root, candidate))
        return false;

    const fs::path path (candidate.getFullPathName().toStdString());
    std::error_code error;
    const auto status = fs::symlink_status (path, error);

    if (error || ! fs::exists (status))
        return true;

    // The status describes a link itself, so a link to a folder is not stopped here and is removed
    // as a link.
    if (fs::is_directory (status))
        return false;

    return fs::remove (path, error) && ! error;
}

} // namespace Karvo::Pelorin::Tone3000::SafePaths
