#include "library/LocalLibrary.h"

#include "library/SafePaths.h"
#include "library/slots/NamFileInspection.h"

#include <algorithm>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr const char* impulseExtensions = ".wav;.aif;.aiff;.flac";

// Hidden entries are dot-files on this platform.
bool isHidden (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.');
}

} // namespace

bool isSupportedLocalAssetFile (const juce::File& file, LocalBrowserTarget target)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    return file.hasFileExtension (".nam") || (target != 0 && file.hasFileExtension (impulseExtensions));
}

juce::String relativePathFromRoot (const juce::File& root, const juce::File& file)
{
    const auto rootPath = root.getFullPathName();
    const auto filePath = file.getFullPathName();

    if (rootPath.isEmpty() || filePath.isEmpty() || rootPath.equalsIgnoreCase (filePath))
        return {};

    return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
}

juce::File resolveRelativePath (const juce::File& root, const juce::String& relativePath)
{
    return SafePaths::childOf (root, relativePath);
}

void collectLocalPackFiles (const juce::File& root, const juce::File& folder, LocalBrowserTarget target, int depth,
                            juce::Array<LocalPackFile>& output)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory() || depth > maximumLocalPackDepth)
        return;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::yes);

    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
    {
        if (const auto byName = a.getFileName().compareIgnoreCase (b.getFileName()); byName != 0)
            return byName < 0;
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    for (const auto& child : children)
    {
        if (child.getFullPathName().isEmpty() || isHidden (child))
            continue;

        if (child.isDirectory())
            collectLocalPackFiles (root, child, target, depth + 1, output);
        else if (isSupportedLocalAssetFile (child, target))
            output.add ({ child, relativePathFromRoot (root, child) });
    }
}

juce::Array<Model> buildLocalPack (const juce::File& folder, LocalBrowserTarget target)
{
    juce::Array<Model> pack;
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return pack;

    juce::Array<LocalPackFile> files;
    collectLocalPackFiles (folder, folder, target, 0, files);

    std::sort (files.begin(), files.end(), [] (const LocalPackFile& a, const LocalPackFile& b)
    {
        if (const auto byPath = a.relativePath.compareIgnoreCase (b.relativePath); byPath != 0)
            return byPath < 0;
        return a.file.getFullPathName().compareIgnoreCase (b.file.getFullPathName()) < 0;
    });

    const auto category = target == 2 ? AssetCategory::cab : target == 1 ? AssetCategory::pedal : AssetCategory::amp;

    for (const auto& found : files)
    {
        Model model;
        model.category = category;
        model.name = found.relativePath.isNotEmpty() ? found.relativePath : found.file.getFileName();
        model.modelUrl = "local:" + model.name;

        const bool isModel = found.file.hasFileExtension (".nam");
        model.format = isModel ? "nam" : "ir";

        const bool slimmable = isModel && isSlimmableModelFile (found.file);
        model.architectureVersion = slimmable ? "2" : "";
        model.supportsLite = slimmable;
        model.downloadState = ModelDownloadState::downloaded;
        model.localFilePath = found.file;
        model.manual = true;
        model.collection = ModelCollection::manual;
        pack.add (model);
    }

    return pack;
}

} // namespace Karvo::Pelorin::Tone3000
