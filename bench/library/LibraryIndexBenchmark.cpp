// Opening and writing a large model library: an index of N entries in the Favorites
// collection, each with its file on disk, and N / 10 files in the Manual collection that no
// index names, which the start-up scan matches against the entries and adds.
//
//   BM_OpenLibrary/N  the controller's start-up (read the four indexes, scan the folders,
//                     write the indexes the scan changed), on the message thread
//   BM_WriteIndex/N   rewriting the Favorites index of N entries
//
// Counters: entries = what the store holds afterwards; peak_MB = the most memory the
// process held during one run above what it held before it (the high-water mark of its
// resident set, reset before each run). Opening and writing should grow linearly: ten
// times the entries for at most twelve times the time.

#include "bench/support/PeakMemory.h"
#include "library/LibraryStore.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace
{

using namespace Karvo::Pelorin::Tone3000;


juce::var entryFor (int i)
{
    auto object = std::make_unique<juce::DynamicObject>();
    const auto set = [&object] (const char* key, const juce::var& value) { object->setProperty (key, value); };
    const juce::String id (i);
    set ("collection", "favorites");
    set ("category", "amp");
    set ("toneId", 1000000 + i);
    set ("modelId", 2000000 + i);
    set ("sourceUrl", "https://www.tone3000.com/api/v1/models/" + id + "/download");
    set ("path", "Amps/model-" + id + "-Plexi_Crunch_" + id + ".nam");
    set ("displayName", "Plexi Crunch " + id);
    set ("toneTitle", "Plexi Crunch Tone " + id);
    set ("toneDescription", "A crunchy plexi captured at the edge of break-up, with a little drive in front.");
    set ("userName", "capture-person-" + id);
    set ("userAvatarUrl", "https://cdn.tone3000.com/avatars/" + id + ".png");
    set ("imageUrl", "https://cdn.tone3000.com/images/" + id + ".jpg");
    set ("makes", juce::Array<juce::var> { "Marshall" });
    set ("tags", juce::Array<juce::var> { "crunch", "plexi", "british" });
    set ("searchText", "plexi crunch " + id + " marshall crunch plexi british");
    set ("format", "nam");
    set ("gear", "amp");
    set ("size", "standard");
    set ("architecture", "2");
    set ("sourceType", "tone3000");
    set ("supportsLite", false);
    set ("imageCachePath", "");
    for (const char* count : { "a1ModelsCount", "a2ModelsCount", "irsCount", "customModelsCount", "downloadsCount", "favoritesCount",
                               "availableModelsCount" })
        set (count, 3);
    set ("metadataOnly", false);
    set ("createdAtMilliseconds", (juce::int64) 1700000000000 + i);
    set ("updatedAtMilliseconds", (juce::int64) 1700000000000 + i);
    return juce::var (object.release());
}

// One library of N entries, made once per size and kept for every run.
struct Library
{
    explicit Library (int entries)
    {
        root.createDirectory();
        const auto amps = root.getChildFile ("Favorites/Amps");
        amps.createDirectory();
        root.getChildFile ("Manual/Amps").createDirectory();

        juce::Array<juce::var> list;
        for (int i = 0; i < entries; ++i)
        {
            list.add (entryFor (i));
            std::ofstream (amps.getChildFile ("model-" + juce::String (i) + "-Plexi_Crunch_" + juce::String (i) + ".nam")
                               .getFullPathName()
                               .toStdString())
                << "{}";
        }
        for (int i = 0; i < entries / 10; ++i)
            std::ofstream (root.getChildFile ("Manual/Amps/Hand Placed " + juce::String (i) + ".nam").getFullPathName().toStdString())
                << "{}";

        auto rootObject = std::make_unique<juce::DynamicObject>();
        rootObject->setProperty ("version", 2);
        rootObject->setProperty ("assets", list);
        favoritesIndex = juce::JSON::toString (juce::var (rootObject.release()), true, 15);
        restoreIndexes();
    }

    ~Library()
    {
        root.deleteRecursively();
        tempRoot.deleteRecursively();
    }

    // Back to the state before any start-up: the scan finds the manual files again.
    void restoreIndexes()
    {
        root.getChildFile ("Favorites/.tone3000-library.json").replaceWithText (favoritesIndex, false, false, "\r\n");
        root.getChildFile ("Manual/.tone3000-library.json").deleteFile();
        root.getChildFile ("Created/.tone3000-library.json").deleteFile();
    }

    std::unique_ptr<LibraryStore> open()
    {
        return std::make_unique<LibraryStore> (LibraryLocation { root, false }, tempRoot, juce::File());
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pelorin-bench-library", {});
    juce::File tempRoot = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pelorin-bench-temp", {});
    juce::String favoritesIndex;
};

Library& libraryOf (int entries)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& library = libraries[entries];
    if (library == nullptr)
        library = std::make_unique<Library> (entries);
    return *library;
}

void BM_OpenLibrary (benchmark::State& state)
{
    auto& library = libraryOf ((int) state.range (0));
    double peak = 0.0, held = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        library.restoreIndexes();
        const double before = benchassets::resetPeak();
        state.ResumeTiming();

        auto store = library.open();

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (before));
        held = (double) store->assets.size();
        store.reset();
        state.ResumeTiming();
    }

    state.counters["entries"] = held;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}

void BM_WriteIndex (benchmark::State& state)
{
    auto& library = libraryOf ((int) state.range (0));
    library.restoreIndexes();
    auto store = library.open();
    double peak = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const double before = benchassets::resetPeak();
        state.ResumeTiming();

        store->writeIndex (ModelCollection::favorites);

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (before));
        state.ResumeTiming();
    }

    state.counters["entries"] = (double) store->assets.size();
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK (BM_OpenLibrary)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_WriteIndex)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (3);
