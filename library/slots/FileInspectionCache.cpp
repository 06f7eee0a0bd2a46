/*
 * Answers questions about a file from memory as long as its size and modification time stay the
 * same. Both public queries go through lookUp, which stamps the file, compares the stamp with the
 * stored one and runs the costly read only on a mismatch.
 */
#include "library/slots/FileInspectionCache.h"

#include "library/slots/LoadedAssetRecords.h"
#include "library/slots/NamFileInspection.h"

#include <filesystem>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

constexpr size_t maximumEntries = 16;

} // namespace

FileInspectionCache::Stamp FileInspectionCache::stampOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    // The error_code overloads report failure without throwing, so a file that vanishes between
    // these calls simply yields no stamp.
    std::error_code error;
    const std::filesystem::path fsPath (path.toStdString());
    if (! std::filesystem::is_regular_file (fsPath, error))
        return {};

    const auto size = std::filesystem::file_size (fsPath, error);
    if (error)
        return {};
    const auto modified = std::filesystem::last_write_time (fsPath, error);
    if (error)
        return {};

    return { (std::int64_t) size,
             (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (modified.time_since_epoch()).count() };
}

template <typename Value, typename Read>
Value FileInspectionCache::lookUp (std::map<juce::String, Entry<Value>>& entries, const juce::File& file, Read&& read)
{
    // Taken before the read: if the file changes meanwhile, the stored stamp is already outdated
    // and the next query reads again.
    const auto stamp = stampOf (file);
    if (stamp.size < 0)
        return Value {}; // no file, nothing to learn

    const auto path = file.getFullPathName();
    if (const auto found = entries.find (path); found != entries.end() && found->second.stamp == stamp)
        return found->second.value;

    if (entries.size() >= maximumEntries)
        entries.clear();

    ++fileReads;
    auto value = read();
    entries.insert_or_assign (path, Entry<Value> { stamp, value });
    return value;
}

bool FileInspectionCache::isSlimmableModelFile (const juce::File& file)
{
    if (! file.hasFileExtension (".nam"))
        return false;

    // The qualifier selects the free function; the bare name would find this member and recurse.
    return lookUp (slimmableFiles, file, [&file] { return Tone3000::isSlimmableModelFile (file); });
}

juce::MemoryBlock FileInspectionCache::artworkPng (const juce::File& file)
{
    return lookUp (artworkFiles, file, [&file] { return LoadedAssetRecords::loadArtworkPngData (file); });
}

} // namespace Karvo::Pelorin::Tone3000
