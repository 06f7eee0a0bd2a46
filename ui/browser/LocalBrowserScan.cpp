// The local browser's folder scan, run on its scan thread. Linked folders are followed,
// but a folder whose real path is already being scanned further up is listed without
// being entered again, so a link back up the tree cannot loop; and the scan goes no
// deeper than maximumScanDepth levels below the root.

#include "ui/browser/LocalBrowserComponent.h"

#include <algorithm>
#include <filesystem>

namespace Karvo::Pelorin::ToneBrowser
{

namespace
{
// canonical resolves links, so two routes to one folder give the same string. The error_code form
// reports failure without throwing; the path as spelled is then used, for example when the folder
// has just vanished.
std::string realPathOf (const juce::File& folder)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
    return error ? folder.getFullPathName().toStdString() : real.string();
}

bool isImpulseFile (const juce::File& file)
{
    return file.hasFileExtension (".wav;.aif;.aiff;.flac");
}
} // namespace

// Folders come first, then names without regard to case, then full paths. Equal entries give false
// both ways, which std::sort requires.
bool LocalBrowserComponent::scanEntryLess (const juce::File& a, bool aIsDirectory, const juce::File& b, bool bIsDirectory)
{
    if (aIsDirectory != bIsDirectory)
        return aIsDirectory;
    const int byName = a.getFileName().compareIgnoreCase (b.getFileName());
    if (byName != 0)
        return byName < 0;
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

// The ancestor set holds just the folders on the way down to this one: a call inserts its real
// path and erases it on the way out. If /r/a holds a link to /r, the link's real path is in the
// set, so it is listed but not entered; two sibling links to one outside folder are both entered.
// A stopped scan returns an empty list, so the caller must check its own stop condition before
// using the result.
std::vector<LocalBrowserComponent::TreeNode> LocalBrowserComponent::scanDirectory (const juce::File& folder,
                                                                                   const std::set<std::string>& expanded, bool searching,
                                                                                   const std::function<bool()>& stop, int depth,
                                                                                   std::set<std::string>* ancestors)
{
    std::vector<TreeNode> nodes;
    if (! folder.isDirectory() || (stop && stop()))
        return nodes;

    std::set<std::string> ownAncestors;
    if (ancestors == nullptr)
        ancestors = &ownAncestors;
    const auto real = realPathOf (folder);
    ancestors->insert (real);

    // isDirectory is read once per entry, so the sort compares fixed values even if the disk
    // changes meanwhile.
    struct Entry
    {
        juce::File file;
        bool isDirectory;
    };
    std::vector<Entry> entries;
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        entries.push_back ({ child, child.isDirectory() });
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return scanEntryLess (a.file, a.isDirectory, b.file, b.isDirectory); });

    for (const auto& entry : entries)
    {
        if (stop && stop())
        {
            ancestors->erase (real);
            return {};
        }
        const auto& child = entry.file;
        if (child.getFullPathName().isEmpty() || child.isHidden() || child.getFileName().startsWithChar ('.'))
            continue;
        if (entry.isDirectory)
        {
            TreeNode node;
            node.file = child;
            node.isDirectory = true;
            node.kind = folderEntry;
            const bool wanted = searching || expanded.count (child.getFullPathName().toStdString()) != 0;
            // The root is scanned at depth 0, so a folder found by the scan at depth 16 is listed
            // but not entered, as 16 + 1 exceeds the limit. The real path is resolved last, and so
            // not for collapsed folders.
            if (wanted && depth + 1 <= maximumScanDepth && ancestors->count (realPathOf (child)) == 0)
            {
                node.children = scanDirectory (child, expanded, searching, stop, depth + 1, ancestors);
                // A stop inside the child scan gives the same empty list as an empty folder, so
                // the callback is asked again here.
                if (stop && stop())
                {
                    ancestors->erase (real);
                    return {};
                }
            }
            nodes.push_back (std::move (node));
        }
        else if (child.existsAsFile())
        {
            TreeNode node;
            node.file = child;
            if (child.hasFileExtension (".nam"))
                node.kind = modelEntry;
            else if (isImpulseFile (child))
                node.kind = impulseEntry;
            else
                continue;
            nodes.push_back (std::move (node));
        }
    }
    ancestors->erase (real);
    return nodes;
}

} // namespace Karvo::Pelorin::ToneBrowser
