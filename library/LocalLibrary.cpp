#include "library/LocalLibrary.h"

#include "library/SafePaths.h"
#include "library/slots/NamFileInspection.h"
#include "loader/ModelTextBound.h"
#include "loader/RegularFile.h"

#include <algorithm>
#include <functional>
#include <limits>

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

// What listing a pack and reading its models may still spend. The packs a user picks
// are not limited; a restored pack is (restoredLocalPackLimits). A build off the message
// thread can be told to stop: `stopped` is asked between entries and between chunks read,
// and once it says so the budget counts as spent.
struct Budget
{
    std::int64_t entriesLeft = std::numeric_limits<std::int64_t>::max();
    std::int64_t bytesLeft = std::numeric_limits<std::int64_t>::max();
    bool exceeded = false;
    const std::function<bool()>* stopped = nullptr;

    bool spent()
    {
        if (! exceeded && stopped != nullptr && (*stopped)())
            exceeded = true;

        return exceeded;
    }
};

// The folder's direct children, files and folders, following links; listing stops at the
// first entry past the budget.
juce::Array<juce::File> listChildren (const juce::File& folder, Budget& budget)
{
    juce::Array<juce::File> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        if (budget.spent())
            break;

        if (--budget.entriesLeft < 0)
        {
            budget.exceeded = true;
            break;
        }

        children.add (entry.getFile());
    }

    return children;
}

// The file's bytes, read only while the budget lasts and no further than one byte past
// the model-text bound, which the slimmable check refuses as too large. None past the
// budget. Only a regular file is opened: a pipe named like a model would wait for a writer
// for ever and a device may never end, so they read as unreadable.
std::optional<juce::MemoryBlock> readModelBytes (const juce::File& file, Budget& budget)
{
    constexpr int chunkSize = 1 << 16;

    if (! isRegularFile (file))
        return juce::MemoryBlock(); // unreadable: not slimmable

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return juce::MemoryBlock();

    juce::MemoryOutputStream bytes;
    juce::HeapBlock<char> chunk (chunkSize);

    while (bytes.getDataSize() <= Karvo::NeuralAmpLoader::maxModelTextBytes)
    {
        if (budget.spent())
            return std::nullopt;

        // One byte past what is left tells a file that would go beyond it.
        const auto wanted = budget.bytesLeft >= chunkSize ? chunkSize : static_cast<int> (budget.bytesLeft + 1);
        const auto got = in.read (chunk.get(), wanted);

        if (got <= 0)
            break;

        budget.bytesLeft -= got;

        if (budget.bytesLeft < 0)
        {
            budget.exceeded = true;
            return std::nullopt;
        }

        bytes.write (chunk.get(), static_cast<size_t> (got));
    }

    return bytes.getMemoryBlock();
}

void collectWithin (const juce::File& root, const juce::File& folder, LocalBrowserTarget target, int depth,
                    juce::Array<LocalPackFile>& output, Budget& budget)
{
    if (budget.spent() || folder.getFullPathName().isEmpty() || ! folder.isDirectory() || depth > maximumLocalPackDepth)
        return;

    auto children = listChildren (folder, budget);

    if (budget.exceeded)
        return;

    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
    {
        if (const auto byName = a.getFileName().compareIgnoreCase (b.getFileName()); byName != 0)
            return byName < 0;
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    for (const auto& child : children)
    {
        if (budget.spent())
            return;

        if (child.getFullPathName().isEmpty() || isHidden (child))
            continue;

        if (child.isDirectory())
            collectWithin (root, child, target, depth + 1, output, budget);
        else if (isSupportedLocalAssetFile (child, target))
            output.add ({ child, relativePathFromRoot (root, child) });
    }
}

std::optional<juce::Array<Model>> buildPack (const juce::File& folder, LocalBrowserTarget target, Budget& budget)
{
    juce::Array<Model> pack;
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return pack;

    juce::Array<LocalPackFile> files;
    collectWithin (folder, folder, target, 0, files, budget);

    if (budget.exceeded)
        return std::nullopt;

    std::sort (files.begin(), files.end(), [] (const LocalPackFile& a, const LocalPackFile& b)
    {
        if (const auto byPath = a.relativePath.compareIgnoreCase (b.relativePath); byPath != 0)
            return byPath < 0;
        return a.file.getFullPathName().compareIgnoreCase (b.file.getFullPathName()) < 0;
    });

    const auto category = slotCategory (slotForLocalTarget (target));

    for (const auto& found : files)
    {
        if (budget.spent())
            return std::nullopt;

        Model model;
        model.category = category;
        model.name = found.relativePath.isNotEmpty() ? found.relativePath : found.file.getFileName();
        model.modelUrl = "local:" + model.name;

        const bool isModel = found.file.hasFileExtension (".nam");
        model.format = isModel ? "nam" : "ir";

        bool slimmable = false;

        if (isModel)
        {
            const auto bytes = readModelBytes (found.file, budget);

            if (! bytes.has_value())
                return std::nullopt;

            slimmable = isSlimmableModelData (bytes->getData(), bytes->getSize());
        }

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
    Budget unlimited;
    collectWithin (root, folder, target, depth, output, unlimited);
}

juce::Array<Model> buildLocalPack (const juce::File& folder, LocalBrowserTarget target)
{
    Budget unlimited;
    return buildPack (folder, target, unlimited).value_or (juce::Array<Model>());
}

std::optional<juce::Array<Model>> buildLocalPackWithin (const juce::File& folder, LocalBrowserTarget target, const LocalPackLimits& limits)
{
    Budget budget;
    budget.entriesLeft = limits.maximumEntries;
    budget.bytesLeft = limits.maximumModelBytes;
    return buildPack (folder, target, budget);
}

std::optional<juce::Array<Model>> buildLocalPackUnlessStopped (const juce::File& folder, LocalBrowserTarget target,
                                                              const std::function<bool()>& stopped)
{
    Budget budget;
    budget.stopped = &stopped;
    return buildPack (folder, target, budget);
}

} // namespace Karvo::Pelorin::Tone3000
