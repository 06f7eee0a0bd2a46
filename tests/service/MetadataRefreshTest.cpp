// The metadata refresh queue and the merge of a fresh tone record, without a controller.

#include "service/MetadataRefreshQueue.h"
#include "service/ToneMetadataMerge.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

Tone toneWithId (std::int64_t id)
{
    Tone tone;
    tone.id = id;
    return tone;
}

TEST (MetadataRefreshTest, theQueueSendsEachToneOnceAndAtMostTenAtATime)
{
    MetadataRefreshQueue queue;
    for (int id = 1; id <= 12; ++id)
        EXPECT_TRUE (queue.add (toneWithId (id)));
    EXPECT_FALSE (queue.add (toneWithId (3)));

    const auto first = queue.takeBatch();
    ASSERT_EQ (first.size(), MetadataRefreshQueue::maximumInFlight);
    EXPECT_EQ (first.getFirst().id, 1);
    EXPECT_EQ (queue.inFlight(), 10);
    EXPECT_TRUE (queue.takeBatch().isEmpty());
    EXPECT_FALSE (queue.add (toneWithId (1))); // out, not yet answered

    queue.finished (1);
    EXPECT_TRUE (queue.add (toneWithId (1)));
    const auto second = queue.takeBatch();
    ASSERT_EQ (second.size(), 1);
    EXPECT_EQ (second.getFirst().id, 11);

    // A cleared queue forgets what waits, but what is out still counts.
    queue.clear();
    EXPECT_EQ (queue.inFlight(), 10);
    EXPECT_TRUE (queue.add (toneWithId (12)));
    for (int id = 2; id <= 11; ++id)
        queue.finished (id);
    EXPECT_EQ (queue.inFlight(), 0);
    queue.finished (99); // never below zero
    EXPECT_EQ (queue.inFlight(), 0);
    EXPECT_EQ (queue.takeBatch().getFirst().id, 12);
}

TEST (MetadataRefreshTest, aFreshRecordIsUsableOnlyWithGearFormatAndItsOwnId)
{
    struct Case
    {
        const char* gear;
        const char* format;
        std::int64_t id;
        bool usable;
    };

    const Case cases[] = {
        { "amp", "nam", 5, true }, { "amp", "nam", 0, true }, { "amp", "nam", 6, false }, { "", "nam", 5, false }, { "amp", "", 5, false },
    };

    for (const auto& c : cases)
    {
        Tone fresh;
        fresh.gear = c.gear;
        fresh.format = c.format;
        fresh.id = c.id;
        EXPECT_EQ (isUsableMetadata (fresh, 5), c.usable) << c.gear << "/" << c.format << "/" << c.id;
    }
}

TEST (MetadataRefreshTest, theMergeKeepsWhatOnlyThisProgramKnowsAndFillsWhatTheServiceLeftEmpty)
{
    Tone existing;
    existing.id = 5;
    existing.title = "Held title";
    existing.category = AssetCategory::pedal;
    existing.availableModelsCount = 4;
    existing.manual = true;
    existing.created = true;
    existing.favorited = true;
    existing.hasSavedModels = true;
    existing.modelsExpanded = true;
    existing.modelsError = "failed";

    Tone fresh;
    fresh.gear = "amp";
    fresh.format = "nam";
    fresh.description = "From the service";

    const auto merged = mergeToneMetadata (existing, fresh);
    EXPECT_EQ (merged.id, 5);
    EXPECT_EQ (merged.title, "Held title");
    EXPECT_EQ (merged.category, AssetCategory::amp);
    EXPECT_EQ (merged.description, "From the service");
    EXPECT_EQ (merged.availableModelsCount, 4);
    EXPECT_TRUE (merged.manual);
    EXPECT_TRUE (merged.created);
    EXPECT_TRUE (merged.favorited);
    EXPECT_TRUE (merged.hasSavedModels);
    EXPECT_TRUE (merged.modelsExpanded);
    EXPECT_EQ (merged.modelsError, "failed");

    fresh.title = "Service title";
    fresh.availableModelsCount = 9;
    fresh.gear = "unknown-gear";
    const auto second = mergeToneMetadata (existing, fresh);
    EXPECT_EQ (second.title, "Service title");
    EXPECT_EQ (second.availableModelsCount, 9);
    EXPECT_EQ (second.category, AssetCategory::pedal); // an unknown gear keeps the held category
}

TEST (MetadataRefreshTest, aReplyGivesItsDataMemberOrItsWholeObject)
{
    EXPECT_EQ (toneOfMetadataReply (R"({"data": {"id": 8, "title": "In data"}})", AssetCategory::amp).title, "In data");
    EXPECT_EQ (toneOfMetadataReply (R"({"id": 8, "title": "Whole"})", AssetCategory::amp).title, "Whole");
    EXPECT_EQ (toneOfMetadataReply ("[1, 2]", AssetCategory::amp).id, 0);
    EXPECT_EQ (toneOfMetadataReply ("not json", AssetCategory::amp).id, 0);
}

} // namespace
