#pragma once

// What a publication learns by reading a slot's files: whether a ".nam" file is a
// slimmable container (a full parse of the file) and the PNG bytes of an artwork image (a
// decode and re-encode). Every publication asks again for each slot, several times a
// second while a download runs, so the answers are kept per path together with the size
// and modification time (nanoseconds) the file had when it was read: a file is read once
// until it changes. A handful of files are kept (the three slots' and a few more); more
// start the cache afresh.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace Karvo::Pelorin::Tone3000
{

class FileInspectionCache
{
public:
    // [message thread] The file is a ".nam" file whose text parses (nesting limited) as a
    // slimmable container.
    bool isSlimmableModelFile (const juce::File& file);

    // [message thread] LoadedAssetRecords::loadArtworkPngData of the file.
    juce::MemoryBlock artworkPng (const juce::File& file);

    // [message thread] How many times a file was read since construction.
    int getFileReadsForTesting() const { return fileReads; }

private:
    struct Stamp
    {
        std::int64_t size = -1;
        std::int64_t modifiedNanoseconds = 0;

        bool operator== (const Stamp& other) const { return size == other.size && modifiedNanoseconds == other.modifiedNanoseconds; }
    };

    template <typename Value>
    struct Entry
    {
        Stamp stamp;
        Value value;
    };

    // The file's size and modification time; no stamp (size -1) when it is no readable file.
    static Stamp stampOf (const juce::File& file);

    template <typename Value, typename Read>
    Value lookUp (std::map<juce::String, Entry<Value>>& entries, const juce::File& file, Read&& read);

    std::map<juce::String, Entry<bool>> slimmableFiles;
    std::map<juce::String, Entry<juce::MemoryBlock>> artworkFiles;
    int fileReads = 0;
};

} // namespace Karvo::Pelorin::Tone3000
