/*
 * Checks the list of recently used packs, from its JSON file to what the browser shows. Some tests
 * write the file by hand and construct a store on it, to see what reading sorts, drops and
 * completes. Others record models through one store and construct a second on the same file, so
 * that what they compare has really been written. The later tests join the list with the library
 * on disk and with the browser's own copies of tones, and the last one has two processes record
 * into one file at once.
 */
#include "library/LibraryStore.h"
#include "library/RecentModelsStore.h"
#include "library/StoragePaths.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::object;

// The cast is needed because std::int64_t and juce::int64 can be different types of the same
// width, which leaves the conversion to a var ambiguous.
juce::var toneJson (std::int64_t id, const juce::String& gear = "amp", const juce::String& format = "nam")
{
    return object ({ { "id", (juce::int64) id }, { "title", "Tone " + juce::String (id) }, { "gear", gear }, { "format", format } });
}

// Members of `extra` are set last, so they add to the defaults or replace them. The default
// `extra` is no object and changes nothing.
juce::var modelJson (std::int64_t id, juce::var extra = {})
{
    auto model = object ({ { "id", (juce::int64) id }, { "name", "Model " + juce::String (id) } });
    if (auto* members = extra.getDynamicObject())
        for (const auto& member : members->getProperties())
            model.getDynamicObject()->setProperty (member.name, member.value);
    return model;
}

// The time is a var so that tests can pass it as text, the form in which the store writes it.
juce::var packJson (juce::var tone, juce::var time, juce::Array<juce::var> models)
{
    return object ({ { "tone", tone }, { "updatedAtMilliseconds", time }, { "models", models } });
}

Model model (std::int64_t id, std::int64_t toneId, const juce::String& name = "m")
{
    Model m;
    m.id = id;
    m.toneId = toneId;
    m.name = name;
    m.gear = "amp";
    m.format = "nam";
    return m;
}

Tone tone (std::int64_t id)
{
    Tone t;
    t.id = id;
    t.title = "Tone " + juce::String (id);
    t.gear = "amp";
    t.format = "nam";
    return t;
}

class RecentModelsStoreTest : public ::testing::Test
{
protected:
    // Clears before each test, not after, so every test starts without a recent-models file or
    // library entries from an earlier one.
    void SetUp() override { librarytest::clearProgramData(); }

    // Writes the file without going through a store, which lets tests put in entries and times
    // that recording would not produce.
    void writePacks (juce::Array<juce::var> packs)
    {
        librarytest::writeFile (file, juce::JSON::toString (object ({ { "version", 1 }, { "packs", packs } })));
    }

    const juce::File file = StoragePaths::recentModelsFile();
};

TEST_F (RecentModelsStoreTest, theTwentyFourNewestPacksAreKeptNewestFirst)
{
    juce::Array<juce::var> packs;
    // Tones 1 to 30 get the times 1001 to 1029, with tone 30 sharing 1029 with tone 29. The file
    // runs from oldest to newest, so reading has to sort it.
    for (int i = 1; i <= 30; ++i)
        packs.add (packJson (toneJson (i), juce::String (1000 + (i == 30 ? 29 : i)), { modelJson (i) }));
    writePacks (packs);

    RecentModelsStore store (file);
    ASSERT_EQ (store.packs.size(), 24u);
    EXPECT_EQ (store.packs[0].tone.id, 29); // equal times keep the file's order
    EXPECT_EQ (store.packs[1].tone.id, 30);
    // After 29 and 30 come 28, 27 and so on, so index 23 holds tone 30 - 23 = 7, and tones 1 to 6
    // are dropped.
    EXPECT_EQ (store.packs[23].tone.id, 7);
}

TEST_F (RecentModelsStoreTest, invalidPacksAndModelsAreDropped)
{
    // Only tone 6 survives. The others fail through a tone id of 0, through having no valid model
    // left (one has id 0, one an unknown format), through the outboard gear, and through not being
    // an object. Within tone 6, model 7 stays while the model with id 0 and the bare number 12 are
    // dropped.
    writePacks ({
        packJson (toneJson (0), "5", { modelJson (1) }),
        packJson (toneJson (2), "5", { modelJson (0), modelJson (3, object ({ { "format", "syx" } })) }),
        packJson (toneJson (4, "outboard"), "5", { modelJson (5) }),
        packJson (toneJson (6), "-50", { modelJson (7), modelJson (0), 12 }),
        "not a pack",
    });

    RecentModelsStore store (file);
    ASSERT_EQ (store.packs.size(), 1u);
    EXPECT_EQ (store.packs[0].tone.id, 6);
    // The stored time of -50 is raised to 0; a negative time doesn't cost the pack its place.
    EXPECT_EQ (store.packs[0].updatedAtMilliseconds, 0);
    EXPECT_EQ (store.packs[0].models.size(), 1);
    EXPECT_TRUE (store.packs[0].tone.modelsRequested);
}

TEST_F (RecentModelsStoreTest, modelsAreCompletedFromTheirTone)
{
    // Model 7 has only an id and a name, so gear, format, category and tone id must come from the
    // tone. Model 8 names tone 99 and keeps it, since only absent values are filled in.
    writePacks ({ packJson (toneJson (6, "pedal", "ir"), "5",
                            { modelJson (7),
                              modelJson (8, object ({ { "size", " FULL " }, { "toneId", 99 } })),
                              modelJson (9, object ({ { "size", "lite" } })) }) });

    RecentModelsStore store (file);
    ASSERT_EQ (store.packs.size(), 1u);
    const auto& models = store.packs[0].models;
    ASSERT_EQ (models.size(), 3);
    EXPECT_EQ (models[0].gear, "pedal");
    EXPECT_EQ (models[0].format, "ir");
    EXPECT_EQ (models[0].category, AssetCategory::pedal);
    EXPECT_EQ (models[0].toneId, 6);
    EXPECT_EQ (models[0].size, "standard");
    // " FULL " is trimmed, compared without case and read as "standard", which is also what a
    // missing size becomes.
    EXPECT_EQ (models[1].size, "standard");
    EXPECT_EQ (models[1].toneId, 99);
    EXPECT_TRUE (models[2].supportsLite);
}

TEST_F (RecentModelsStoreTest, recordingMovesThePackToTheFrontStrictlyNewest)
{
    // Another instance wrote a pack with a time far ahead of this clock.
    const auto future = juce::Time::currentTimeMillis() + 1000000;
    writePacks ({ packJson (toneJson (2), juce::String (future), { modelJson (20) }),
                  packJson (toneJson (1), "10", { modelJson (10) }) });

    RecentModelsStore store (file);
    store.recordModel (model (11, 1), tone (1));
    // Recording the same model again must not add a second copy: the pack ends with models 11 and
    // 10, not 11, 11 and 10.
    store.recordModel (model (11, 1), tone (1));

    RecentModelsStore reread (file);
    ASSERT_EQ (reread.packs.size(), 2u);
    EXPECT_EQ (reread.packs[0].tone.id, 1);
    // The clock alone would give a time about 1,000,000 ms too early and leave tone 2 in front, so
    // the new time has to be taken from the newest one stored.
    EXPECT_GT (reread.packs[0].updatedAtMilliseconds, future);
    ASSERT_EQ (reread.packs[0].models.size(), 2);
    EXPECT_EQ (reread.packs[0].models[0].id, 11);
    EXPECT_EQ (reread.packs[0].models[1].id, 10);
}

TEST_F (RecentModelsStoreTest, timesAndSixtyFourBitIdsReadBackExactly)
{
    // This is 9223372036854775806. A double would round it to 9223372036854775808, so the id
    // survives only if no step passes it through floating point.
    constexpr auto bigId = std::numeric_limits<std::int64_t>::max() - 1;
    RecentModelsStore store (file);
    store.recordModel (model (bigId, bigId), tone (bigId));
    const auto time = store.packs[0].updatedAtMilliseconds;

    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The time is stored as quoted text, not as a JSON number.
    EXPECT_TRUE (text.contains ("\"updatedAtMilliseconds\": \"" + juce::String (time) + "\""));

    RecentModelsStore reread (file);
    ASSERT_EQ (reread.packs.size(), 1u);
    EXPECT_EQ (reread.packs[0].tone.id, bigId);
    EXPECT_EQ (reread.packs[0].models[0].id, bigId);
    EXPECT_EQ (reread.packs[0].updatedAtMilliseconds, time);
}

TEST_F (RecentModelsStoreTest, brokenFilesReadAsAnEmptyList)
{
    // The cases are an empty file, a root that is no object, a "packs" that is no list, JSON cut
    // short, and 100000 opening brackets, which could exhaust the stack of a recursive parser that
    // had no nesting limit.
    for (const auto& text : { juce::String(), juce::String ("[]"), juce::String ("{\"packs\": 3}"), juce::String ("{ broken"), juce::String::repeatedString ("[", 100000) })
    {
        librarytest::writeFile (file, text);
        RecentModelsStore store (file);
        EXPECT_TRUE (store.packs.empty());
    }
}

TEST_F (RecentModelsStoreTest, recentPacksAreResolvedAgainstTheLibrary)
{
    LibraryStore library;
    auto onDisk = model (10, 1, "On Disk");
    const auto downloaded = library.createTemporaryDownloadFile (onDisk);
    downloaded.replaceWithText ("bytes");
    // Puts the file into the library as a favorite. The recent list is told nothing of this, so
    // the flags checked below must come from the library.
    ASSERT_TRUE (library.promoteDownload (onDisk, downloaded, {}, {}, {}, ModelCollection::favorites));

    RecentModelsStore store (file);
    store.recordModel (onDisk, tone (1));
    // Recorded after the model on disk, so it comes first in the pack; the cab recorded last puts
    // tone 2 ahead of tone 1.
    store.recordModel (model (11, 1, "Gone"), tone (1));
    auto cab = model (20, 2);
    cab.gear = "cab";
    auto cabTone = tone (2);
    cabTone.gear = "cab";
    cabTone.title = "Room";
    store.recordModel (cab, cabTone);

    const auto all = store.loadRecentPacks (library, {}, BrowserCategory::all, false);
    ASSERT_EQ (all.tones.size(), 2);
    EXPECT_EQ (all.tones[0].id, 2);
    const auto& packModels = all.modelsByTone.at (1);
    ASSERT_EQ (packModels.size(), 2);
    // A model without a file stays in the list, marked as not downloaded and with an empty path.
    // It still counts towards the available models, which is why the count is 2.
    EXPECT_EQ (packModels[0].downloadState, ModelDownloadState::notDownloaded);
    EXPECT_EQ (packModels[0].localFilePath, juce::File());
    EXPECT_EQ (packModels[1].downloadState, ModelDownloadState::downloaded);
    EXPECT_EQ (packModels[1].collection, ModelCollection::favorites);
    EXPECT_TRUE (all.tones[1].favorited);
    EXPECT_TRUE (all.tones[1].hasDownloadedModels);
    EXPECT_EQ (all.tones[1].availableModelsCount, 2);

    // The search text is trimmed and matched without case, so " ROOM " finds the title "Room".
    EXPECT_EQ (store.loadRecentPacks (library, " ROOM ", BrowserCategory::all, false).tones.size(), 1);
    EXPECT_EQ (store.loadRecentPacks (library, {}, BrowserCategory::amp, false).tones.size(), 1);
    EXPECT_EQ (store.loadRecentPacks (library, {}, BrowserCategory::amp, false).tones[0].id, 1);
}

TEST_F (RecentModelsStoreTest, browserCopiesLendTheirFlagsAndModelsAreAppendedOnce)
{
    auto cached = tone (3);
    cached.favorited = true;
    cached.created = true;
    auto downloaded = model (31, 3, "b");
    // A model in the loading state counts as downloaded when the tone's flag is worked out below.
    downloaded.downloadState = ModelDownloadState::loading;

    std::map<int, juce::Array<Tone>> lists { { 2, { cached } } };
    std::map<std::int64_t, juce::Array<Model>> models { { 3, { downloaded } } };

    auto recent = tone (3);
    // With false as the last argument the favorite mark is not taken from the browser's copy,
    // while the created mark is. The second call passes true and takes both.
    RecentModelsStore::mergeFavoriteState (recent, lists, models, false);
    EXPECT_FALSE (recent.favorited);
    EXPECT_TRUE (recent.created);
    EXPECT_TRUE (recent.modelsRequested);
    EXPECT_TRUE (recent.hasDownloadedModels);
    RecentModelsStore::mergeFavoriteState (recent, lists, models, true);
    EXPECT_TRUE (recent.favorited);

    // Model 31 is already listed and is not added again. The new model "a" ends up ahead of "b",
    // so it isn't simply put at the end.
    RecentModelsStore::appendModels (models, 3, { model (30, 3, "a"), downloaded });
    ASSERT_EQ (models[3].size(), 2);
    EXPECT_EQ (models[3][0].name, "a");
    RecentModelsStore::appendModels (models, 4, {});
    // Uses count because operator[] would itself create the entry whose absence is being checked.
    EXPECT_EQ (models.count (4), 0u);
}

TEST_F (RecentModelsStoreTest, twoProcessesRecordingAtOnceLoseNothing)
{
    // Ten from each side make 20 packs, below the 24 the list keeps, so a missing pack means a
    // lost write and not the cap.
    constexpr int perProcess = 10;
    juce::ChildProcess peer;
    ASSERT_TRUE (peer.start (juce::StringArray { juce::String::fromUTF8 (PELORIN_LIBRARY_PEER), "recent", juce::String (perProcess), "1000" }, 0));

    RecentModelsStore store (file);
    for (int i = 0; i < perProcess; ++i)
        store.recordModel (model (1 + i, 1 + i), tone (1 + i));

    // The file is complete only once the peer has exited; reading it earlier could find fewer than
    // 20 packs.
    ASSERT_TRUE (peer.waitForProcessToFinish (60000));
    EXPECT_EQ (peer.getExitCode(), 0u);

    RecentModelsStore reread (file);
    ASSERT_EQ (reread.packs.size(), (size_t) (2 * perProcess));
    // The times must fall strictly across both processes' packs. That holds only if each recording
    // takes in what the other process has written before it picks its own time.
    for (size_t i = 1; i < reread.packs.size(); ++i)
        EXPECT_GT (reread.packs[i - 1].updatedAtMilliseconds, reread.packs[i].updatedAtMilliseconds);
}

} // namespace
} // namespace librarytest
