// The tone and model readers over every JSON form the service sends, and the words of
// the record enums.

#include "service/AssetKind.h"
#include "service/AuthState.h"
#include "service/BoundedJson.h"
#include "service/ModelCollection.h"
#include "service/ToneJson.h"
#include "ui/SortOrder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

// Decodes the literal as UTF-8 and sends it through the nesting-limited parser, so the readers
// under test get the result of real parsing. Broken text is passed on too: "{ not json" has to
// come out as something the readers turn into a default record.
juce::var parse (const char* text)
{
    return parseJsonWithNestingLimit (juce::String::fromUTF8 (text));
}

// The category is the caller's choice: pedal is passed while the JSON says gear "AMP", and each
// must land in its own field without changing the other.
TEST (ToneFromApiJson, readsEveryFieldOfAFullObject)
{
    const auto tone = toneFromApiJson (parse (R"({"id": 42, "title": " Plexi ", "description": "d", "gear": "AMP",
        "format": "nam", "user": {"username": "kim", "avatar_url": "https://a/k.png"},
        "images": ["https://i/1.png", "https://i/2.png"], "makes": [{"name": "Marshall"}],
        "tags": [{"name": "crunch"}], "a1_models_count": 1, "a2_models_count": 2, "irs_count": 3,
        "custom_models_count": 4, "downloads_count": 5, "favorites_count": 6, "models_count": 7,
        "favorited": true, "created": true})"),
                                      AssetCategory::pedal);

    EXPECT_EQ (tone.category, AssetCategory::pedal);
    EXPECT_EQ (tone.id, 42);
    EXPECT_EQ (tone.title, " Plexi "); // stored as sent
    EXPECT_EQ (tone.gear, "AMP");
    EXPECT_EQ (tone.userName, "kim");
    EXPECT_EQ (tone.userAvatarUrl, "https://a/k.png");
    // Of the two images sent, the first becomes the tone's picture.
    EXPECT_EQ (tone.imageUrl, "https://i/1.png");
    EXPECT_EQ (tone.makes, juce::StringArray ("Marshall"));
    EXPECT_EQ (tone.tags, juce::StringArray ("crunch"));
    // 1 + 2 + 3 + 4: a count that was not read would stay at zero and lower the sum.
    EXPECT_EQ (tone.a1ModelsCount + tone.a2ModelsCount + tone.irsCount + tone.customModelsCount, 10);
    EXPECT_EQ (tone.downloadsCount, 5);
    EXPECT_EQ (tone.favoritesCount, 6);
    // Taken from models_count, not from adding up the four counts above, which would give 10.
    EXPECT_EQ (tone.availableModelsCount, 7);
    EXPECT_TRUE (tone.favorited);
    EXPECT_TRUE (tone.created);
}

TEST (ToneFromApiJson, alternativeAndLooseForms)
{
    struct Case
    {
        const char* json;
        // Digits in a string count as a number, and 123456789012 needs more than 32 bits. Values
        // beyond the 64-bit range end at its limits: 1e300 gives the maximum, -1e300 the minimum.
        std::int64_t id;
        // Either key can set this: "favorited": false beside "favorite": true still gives true.
        bool favorited;
        const char* imageUrl;
        // The name is read from a user object, so a plain "user": "kim" leaves it empty.
        const char* userName;
        // Only objects with a non-empty name count: of {"name": "a"}, {"name": ""} and "plain",
        // one tag remains.
        int tagCount;
    };

    const Case cases[] = {
        { R"({"favorite": true})", 0, true, "", "", 0 },
        { R"({"favorited": false, "favorite": true})", 0, true, "", "", 0 },
        { R"({"id": "123456789012"})", 123456789012, false, "", "", 0 },
        { R"({"images": []})", 0, false, "", "", 0 },
        { R"({"images": ["", "https://i/2.png"]})", 0, false, "", "", 0 },
        { R"({"user": "kim", "title": "t"})", 0, false, "", "", 0 },
        { R"({"tags": [{"name": "a"}, {"name": ""}, "plain"]})", 0, false, "", "", 1 },
        { R"({"id": 1e300})", std::numeric_limits<std::int64_t>::max(), false, "", "", 0 },
        { R"({"id": -1e300})", std::numeric_limits<std::int64_t>::min(), false, "", "", 0 },
        { R"([1, 2])", 0, false, "", "", 0 },
        { R"("text")", 0, false, "", "", 0 },
        { "{ not json", 0, false, "", "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto tone = toneFromApiJson (parse (c.json), AssetCategory::cab);
        EXPECT_EQ (tone.category, AssetCategory::cab);
        EXPECT_EQ (tone.id, c.id);
        EXPECT_EQ (tone.favorited, c.favorited);
        EXPECT_EQ (tone.imageUrl, c.imageUrl);
        EXPECT_EQ (tone.userName, c.userName);
        EXPECT_EQ (tone.tags.size(), c.tagCount);
        // No row sends models_count, so the count must stay zero, also where the JSON is an array,
        // a string or broken.
        EXPECT_EQ (tone.availableModelsCount, 0);
    }
}

// A parser that recursed for each of the 200000 brackets could run out of stack. The limit has to
// stop it first, and the reader then sees nothing to read.
TEST (ToneFromApiJson, deeplyNestedTextGivesADefaultTone)
{
    const auto text = juce::String ("{\"tags\": ") + juce::String::repeatedString ("[", 200000) + "]";
    const auto tone = toneFromApiJson (parseJsonWithNestingLimit (text), AssetCategory::amp);
    EXPECT_EQ (tone.id, 0);
    EXPECT_TRUE (tone.tags.isEmpty());
}

TEST (ModelFromApiJson, sizesArchitecturesAndFallbacks)
{
    struct Case
    {
        const char* json;
        AssetCategory category;
        // Used when the JSON has no format, and then trimmed and lowercased: " IR " becomes "ir".
        // A format in the JSON wins and keeps its spelling, as " NAM " does over "ir". With
        // neither, an amp gets "nam".
        const char* fallbackFormat;
        // Comes from several keys: size, model_size, size_label, words in the architecture, or
        // max_value, where 0.5 means lite, 0.75 standard and 0 nothing. "Full" is read as
        // standard.
        const char* size;
        // Reduced to the bare version: "A2" gives "2" and "a1 full" gives "1", but an
        // architecture_version of "lite" takes precedence over the "A2" beside it.
        const char* architecture;
        const char* format;
        const char* gear;
        // In these rows true exactly where the size comes out as "lite"; nano and feather do not
        // count.
        bool supportsLite;
    };

    const Case cases[] = {
        { R"({"architecture": "A2", "architecture_version": "lite"})", AssetCategory::amp, "", "lite", "lite", "nam", "fb", true },
        { R"({"architecture": "A2"})", AssetCategory::amp, "", "", "2", "nam", "fb", false },
        { R"({"architecture": "A2", "max_value": 0.5})", AssetCategory::amp, "", "lite", "2", "nam", "fb", true },
        { R"({"max_value": 0.75})", AssetCategory::amp, "", "standard", "", "nam", "fb", false },
        { R"({"max_value": 0})", AssetCategory::amp, "", "", "", "nam", "fb", false },
        { R"({"size": " Full "})", AssetCategory::amp, "", "standard", "", "nam", "fb", false },
        { R"({"size": "Lite"})", AssetCategory::amp, "", "lite", "", "nam", "fb", true },
        { R"({"model_size": "Nano"})", AssetCategory::amp, "", "nano", "", "nam", "fb", false },
        { R"({"size_label": "feather"})", AssetCategory::amp, "", "feather", "", "nam", "fb", false },
        { R"({"architecture": "a1 full"})", AssetCategory::amp, "", "standard", "1", "nam", "fb", false },
        { R"({"format": "", "gear": "pedal"})", AssetCategory::cab, "", "", "", "", "pedal", false },
        { R"({"format": " NAM "})", AssetCategory::cab, "ir", "", "", " NAM ", "fb", false },
        { R"({})", AssetCategory::pedal, " IR ", "", "", "ir", "fb", false },
        { R"(["not", "an", "object"])", AssetCategory::amp, "", "", "", "nam", "fb", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // "fb" matches no gear in the table, so seeing it in the result proves that the fallback
        // was used.
        const auto model = modelFromApiJson (parse (c.json), c.category, c.fallbackFormat, "fb");
        EXPECT_EQ (model.category, c.category);
        EXPECT_EQ (model.size, c.size);
        EXPECT_EQ (model.architectureVersion, c.architecture);
        EXPECT_EQ (model.format, c.format);
        EXPECT_EQ (model.gear, c.gear);
        EXPECT_EQ (model.supportsLite, c.supportsLite);
    }
}

TEST (ModelFromApiJson, readsIdentityFields)
{
    // The id comes as text and the tone_id as a number; both must be read as integers.
    const auto model = modelFromApiJson (parse (R"({"id": "7", "tone_id": 9, "name": "Clean", "model_url": "https://m/7.nam"})"),
                                         AssetCategory::amp, "", "");
    EXPECT_EQ (model.id, 7);
    EXPECT_EQ (model.toneId, 9);
    EXPECT_EQ (model.name, "Clean");
    EXPECT_EQ (model.modelUrl, "https://m/7.nam");
    // Nothing in the JSON speaks of a download, so a model fresh from the service starts in this
    // state.
    EXPECT_EQ (model.downloadState, ModelDownloadState::notDownloaded);
}

TEST (ModelEquality, comparesEveryFieldWithFilesIgnoringCase)
{
    Model a;
    a.localFilePath = juce::File ("/lib/Amp.nam");
    auto b = a;
    // Differs from a's path in letter case alone, in the folder as well as the file name.
    b.localFilePath = juce::File ("/LIB/amp.NAM");
    EXPECT_TRUE (a == b);
    b.extraText = "x";
    EXPECT_FALSE (a == b);
    // Copying again clears extraText, so that the progress alone decides the last comparison.
    b = a;
    b.downloadProgress = std::numeric_limits<double>::quiet_NaN();
    a.downloadProgress = b.downloadProgress;
    EXPECT_FALSE (a == b); // a not-a-number progress never compares equal
}

TEST (RecordEnums, wordsReadBackAndFallBack)
{
    EXPECT_EQ (assetCategoryFromCode ("amp-cab-combo"), AssetCategory::ampCabCombo);
    EXPECT_EQ (assetCategoryFromCode ("Pedal"), AssetCategory::amp); // exact comparison
    EXPECT_EQ (assetCategoryFromCode (""), AssetCategory::amp);
    // A number outside the enum still gets a usable code, whereas the display name below is empty
    // for such a value.
    EXPECT_EQ (assetCategoryCode (static_cast<AssetCategory> (12)), "amp");
    EXPECT_EQ (categoryDisplayName (AssetCategory::ampCabCombo), "Amp & Cab");
    // The folder name is a separate text from the display name, so one cannot stand in for the
    // other.
    EXPECT_EQ (categoryFolderName (AssetCategory::ampCabCombo), "Amp + Cab Combos");
    EXPECT_EQ (categoryDisplayName (static_cast<AssetCategory> (-1)), "");

    // Since unknown codes read back as amp, a category without its own code would fail here. The
    // bound is a literal: values from 8 up are not covered.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (assetCategoryFromCode (assetCategoryCode (static_cast<AssetCategory> (i))), static_cast<AssetCategory> (i));

    // Unlike the category codes, this text is matched without regard to case or surrounding
    // spaces.
    EXPECT_EQ (assetKindFromText (" IR "), AssetKind::ir);
    EXPECT_EQ (assetKindFromText ("wav"), AssetKind::unknown);
    EXPECT_EQ (modelCollectionFromWord ("favorite"), ModelCollection::favorites);
    EXPECT_EQ (modelCollectionFromWord ("Manual"), ModelCollection::temporary);
    EXPECT_EQ (downloadStateLabel (static_cast<ModelDownloadState> (5)), "Unknown");
    EXPECT_EQ (sortOrderFromWord ("downloads-all-time"), SortOrder::downloadsAllTime);
    // An unrecognised word falls back to bestMatch instead of failing.
    EXPECT_EQ (sortOrderFromWord ("Newest"), SortOrder::bestMatch);
    EXPECT_EQ (authStateLabel (AuthState::serviceUnavailable), "Service unavailable");
    EXPECT_EQ (authStateLabel (static_cast<AuthState> (8)), "Unknown");
}

} // namespace
