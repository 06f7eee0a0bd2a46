// The view of the cached tone lists alone: which copy a walk meets first and last, places
// that survive appends, and the removal and relisting of a tone.

#include "service/CachedTones.h"

#include <gtest/gtest.h>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Sets only these three fields; the title is what tells copies of one tone apart.
Tone toneOf (std::int64_t id, AssetCategory category, const juce::String& title)
{
    Tone tone;
    tone.id = id;
    tone.category = category;
    tone.title = title;
    return tone;
}

juce::StringArray titlesOf (const CachedTones& cached, std::int64_t toneId)
{
    juce::StringArray titles;
    cached.forEach (toneId, [&titles] (const Tone& tone) { titles.add (tone.title); });
    return titles;
}

// Tone 5 twice in the amp list (category 2) and once in the cab list (3), tone 6 in the
// pedal list (0).
class CachedTonesTest : public ::testing::Test
{
protected:
    // The lists are written in the order 3, 0, 2, so a walk in category order cannot be mistaken
    // for one in insertion order. `lists` and `models` are declared before `cached` because
    // members are constructed in that order and `cached` works on them.
    CachedTones::ToneLists lists { { 3, { toneOf (5, AssetCategory::cab, "cab") } },
                                   { 0, { toneOf (6, AssetCategory::pedal, "pedal") } },
                                   { 2, { toneOf (5, AssetCategory::amp, "amp first"), toneOf (5, AssetCategory::amp, "amp second") } } };
    CachedTones::ModelLists models;
    CachedTones cached { lists, models };
};

TEST_F (CachedTonesTest, copiesAreMetListByListInCategoryOrder)
{
    EXPECT_EQ (titlesOf (cached, 5), juce::StringArray ({ "amp first", "amp second", "cab" }));
    ASSERT_NE (cached.find (5), nullptr);
    EXPECT_EQ (cached.find (5)->title, "amp first");
    EXPECT_EQ (cached.find (7), nullptr);

    juce::StringArray firsts;
    // The second amp copy is skipped, as its list has already given one.
    cached.forFirstInEachList (5, [&firsts] (const Tone& tone) { firsts.add (tone.title); });
    EXPECT_EQ (firsts, juce::StringArray ({ "amp first", "cab" }));

    int all = 0;
    cached.forEachTone ([&all] (Tone&) { ++all; });
    // Two amp copies, one cab and one pedal.
    EXPECT_EQ (all, 4);
}

TEST_F (CachedTonesTest, placesFoundBeforeAnAppendStillNameTheirCopies)
{
    // Places are grouped by tone id in walk order, so for tone 5 index 1 is the second amp copy
    // and index 2 the cab.
    const auto places = cached.placesById();
    ASSERT_EQ (places.at (5).size(), 3u);

    // Enough appends to the amp list to move its storage.
    for (int i = 0; i < 64; ++i)
        cached.add (2, toneOf (100 + i, AssetCategory::amp, "added"));
    // Category 4 has no list yet; adding creates it.
    const auto place = cached.add (4, toneOf (9, AssetCategory::outboard, "new list"));

    EXPECT_EQ (cached.at (places.at (5)[1]).title, "amp second");
    EXPECT_EQ (cached.at (places.at (5)[2]).title, "cab");
    EXPECT_EQ (cached.at (place).title, "new list");
}

TEST_F (CachedTonesTest, aReplacedToneIsListedOnceUnderItsOwnCategory)
{
    EXPECT_FALSE (cached.remove (7));

    // Replacing drops the three old copies and adds one under the new tone's category, so the
    // pedal list grows from 1 to 2. The amp list stays in the map, empty.
    cached.replace (toneOf (5, AssetCategory::pedal, "fresh"));
    EXPECT_EQ (titlesOf (cached, 5), juce::StringArray ({ "fresh" }));
    EXPECT_EQ (lists.at (0).size(), 2);
    EXPECT_TRUE (lists.at (2).isEmpty());

    EXPECT_TRUE (cached.remove (5));
    EXPECT_EQ (cached.find (5), nullptr);
    EXPECT_EQ (titlesOf (cached, 6), juce::StringArray ({ "pedal" }));
}

TEST_F (CachedTonesTest, everyListedCopyMeetsTheModelsOfItsTone)
{
    Model model;
    model.name = "a2";
    // Models are keyed by tone id, and this late addition is visible through `cached`.
    models[5] = { model };
    EXPECT_EQ (cached.modelsOf (6), nullptr);
    ASSERT_NE (cached.modelsOf (5), nullptr);
    EXPECT_EQ (cached.modelsOf (5)->size(), 1);

    juce::StringArray met;
    cached.forEachListedModel ([&met] (const Tone& tone, const Model& m) { met.add (tone.title + ":" + m.name); });
    // One model is met three times, once for each listed copy of tone 5; tone 6 has no models and
    // adds nothing.
    EXPECT_EQ (met, juce::StringArray ({ "amp first:a2", "amp second:a2", "cab:a2" }));
}

} // namespace
