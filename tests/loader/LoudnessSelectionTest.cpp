/*
 * Checks how a loudness value is picked from a model's JSON for a given size, and how that value
 * becomes a linear playback gain. The helpers build minimal JSON models without weights, since
 * selection reads only the description and no network has to run. Each test passes such a model
 * and a size to selectLoudness, where -1.0 stands for no size chosen, and compares the optional
 * result. An empty optional means no usable loudness, which the gain function turns into unity.
 * The tests share no state, so their order doesn't matter.
 */
#include "loader/LoudnessSelection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Karvo::NeuralAmpLoader::loudnessGainFor;
using Karvo::NeuralAmpLoader::selectLoudness;
using nlohmann::json;

// Takes the model by value, so the caller's fixture stays unchanged. A null loudness is stored as
// an explicit null, which differs from having no metadata at all.
json withLoudness (json model, const json& loudness)
{
    model["metadata"]["loudness"] = loudness;
    return model;
}

// With the default null no "metadata" key is written, so this also serves as the model without
// loudness.
json plainModel (const json& loudness = nullptr)
{
    json model = { { "version", "0.5.4" }, { "architecture", "LSTM" }, { "config", json::object() } };
    return loudness.is_null() ? model : withLoudness (model, loudness);
}

// Builds a single layer array. A null `allowed` leaves "kwargs" out entirely, which selects the
// implicit range of channel counts.
json slimmableWaveNet (const json& allowed, int channels, const json& loudness)
{
    json slimmable = { { "method", "slice_channels_uniform" } };
    if (! allowed.is_null())
        slimmable["kwargs"] = { { "allowed_channels", allowed } };
    json model = { { "version", "0.5.4" },
                   { "architecture", "WaveNet" },
                   { "config", { { "layers", { { { "channels", channels }, { "slimmable", slimmable } } } } } } };
    return withLoudness (model, loudness);
}

// Submodels keep the order and thresholds given here, without checks, so that tests can also build
// invalid containers.
json container (const std::vector<std::pair<double, json>>& submodels, const json& loudness = nullptr)
{
    // Starting from an array rather than null makes an empty list come out as [], not as null.
    json list = json::array();
    for (const auto& [maxValue, model] : submodels)
        list.push_back ({ { "max_value", maxValue }, { "model", model } });
    json model = { { "version", "0.5.4" }, { "architecture", "SlimmableContainer" }, { "config", { { "submodels", list } } } };
    return loudness.is_null() ? model : withLoudness (model, loudness);
}

// Converts the linear gain back to decibels, so that expectations read as the distance from -18.
double gainDb (std::optional<double> loudness)
{
    return 20.0 * std::log10 (loudnessGainFor (loudness));
}

TEST (LoudnessSelectionTest, theGainNormalisesToMinusEighteenWithinItsLimits)
{
    EXPECT_EQ (loudnessGainFor (-18.0), 1.0);
    // -18 - (-30) = 12 dB lies within the limits. Below, -40 would need +22 dB and is held at +18,
    // and 50 would need -68 dB and is held at -60.
    EXPECT_NEAR (gainDb (-30.0), 12.0, 1e-12);
    EXPECT_NEAR (gainDb (-40.0), 18.0, 1e-12);
    EXPECT_NEAR (gainDb (50.0), -60.0, 1e-12);
    EXPECT_EQ (loudnessGainFor (std::nullopt), 1.0);
}

TEST (LoudnessSelectionTest, onlyFiniteNumbersFromMinusSixtyUpCount)
{
    struct Case
    {
        json loudness;
        std::optional<double> expected;
    };
    // -60.0 and -60.5 bracket the inclusive lower bound, and the integer 3 shows that a number
    // need not be stored as floating point.
    const Case cases[] = {
        { -30.0, -30.0 }, { -60.0, -60.0 }, { -60.5, std::nullopt }, { 3, 3.0 },
        { nullptr, std::nullopt }, { "loud", std::nullopt }, { true, std::nullopt }, { json::array ({ -20 }), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ (selectLoudness (withLoudness (plainModel(), c.loudness), -1.0), c.expected) << c.loudness.dump();
    EXPECT_EQ (selectLoudness (plainModel(), -1.0), std::nullopt);
    // Metadata of the wrong type must give an empty result rather than an exception from a key
    // lookup on an array.
    json arrayMetadata = plainModel();
    arrayMetadata["metadata"] = json::array();
    EXPECT_EQ (selectLoudness (arrayMetadata, -1.0), std::nullopt);
    // -60 is used, and its +42 dB are clamped to +18.
    EXPECT_NEAR (gainDb (selectLoudness (withLoudness (plainModel(), -60.0), -1.0)), 18.0, 1e-12);
}

TEST (LoudnessSelectionTest, aContainerUsesTheLoudnessOfTheSubmodelTheSizeChooses)
{
    const json small = plainModel (-30.0);
    const json silentSmall = plainModel();
    const json large = plainModel (-24.0);
    const json silentLarge = plainModel();

    // A smaller submodel: its own loudness, never the container's.
    EXPECT_EQ (selectLoudness (container ({ { 0.5, small }, { 1.0, large } }, -10.0), 0.2), -30.0);
    // The container's -10 describes the full-size choice, so it must not stand in for a smaller
    // submodel that has no loudness.
    EXPECT_EQ (selectLoudness (container ({ { 0.5, silentSmall }, { 1.0, large } }, -10.0), 0.2), std::nullopt);
    // No valid size: the last submodel; the container's loudness unless that one has its own.
    EXPECT_EQ (selectLoudness (container ({ { 0.5, small }, { 1.0, large } }, -10.0), -1.0), -24.0);
    EXPECT_EQ (selectLoudness (container ({ { 0.5, small }, { 1.0, silentLarge } }, -10.0), -1.0), -10.0);
    // 0.7 lies past the 0.5 threshold and so picks the last submodel, just as having no size does.
    EXPECT_EQ (selectLoudness (container ({ { 0.5, small }, { 1.0, silentLarge } }, -10.0), 0.7), -10.0);
    // Nested: the inner container's full-size choice carries its own loudness.
    const json inner = container ({ { 0.5, small }, { 1.0, silentLarge } }, -12.0);
    // 0.9 passes 0.3 and enters the inner container, where it passes 0.5 and reaches the silent
    // last submodel. The inner -12 then takes precedence over the outer -10.
    EXPECT_EQ (selectLoudness (container ({ { 0.3, plainModel() }, { 1.0, inner } }, -10.0), 0.9), -12.0);
}

TEST (LoudnessSelectionTest, aMalformedContainerKeepsWhatWasFoundSoFar)
{
    const json small = plainModel (-30.0);
    const json large = plainModel (-24.0);
    const json inner = container ({ { 0.5, small }, { 1.0, plainModel() } }, -12.0);

    // Equal thresholds count as unsorted: they must rise strictly. The outer container is itself
    // invalid here, so not even its own -10 is used.
    json unsorted = container ({ { 0.5, small }, { 0.5, large } }, -10.0);
    EXPECT_EQ (selectLoudness (unsorted, -1.0), std::nullopt);
    // The thresholds rise, but the last one stops at 0.9 instead of reaching 1.0.
    EXPECT_EQ (selectLoudness (container ({ { 0.3, small }, { 0.9, large } }, -10.0), -1.0), std::nullopt);

    json brokenInner = inner;
    brokenInner["config"]["submodels"][0].erase ("max_value");
    // The damaged entry isn't the one that 0.9 would choose, yet it invalidates the whole inner
    // container. Its -12 is dropped and the outer -10, found earlier, stands.
    EXPECT_EQ (selectLoudness (container ({ { 0.3, small }, { 1.0, brokenInner } }, -10.0), 0.9), -10.0);
    json noArchitecture = large;
    noArchitecture.erase ("architecture");
    EXPECT_EQ (selectLoudness (container ({ { 0.3, small }, { 1.0, noArchitecture } }, -10.0), 0.9), -10.0);
    EXPECT_EQ (selectLoudness (container ({}, -10.0), -1.0), std::nullopt);
}

TEST (LoudnessSelectionTest, aSlimmableWaveNetThatTheSizeCutsDownHasNoLoudness)
{
    // The size is multiplied by the number of allowed counts and floored to an index. Only the
    // last index, 2 here, keeps all 16 channels, for which the stored loudness holds.
    const json model = slimmableWaveNet (json::array ({ 4, 8, 16 }), 16, -30.0);
    EXPECT_EQ (selectLoudness (model, 0.5), std::nullopt); // floor(1.5) = 1 < 2
    EXPECT_EQ (selectLoudness (model, 0.7), -30.0);        // floor(2.1) = 2
    EXPECT_EQ (selectLoudness (model, -1.0), -30.0);
    // floor(3.0) = 3 is past the last index and must still count as full size.
    EXPECT_EQ (selectLoudness (model, 1.0), -30.0);
    // Without "allowed_channels" every count from 1 to "channels" is allowed.
    EXPECT_EQ (selectLoudness (slimmableWaveNet (nullptr, 4, -30.0), 0.5), std::nullopt); // floor(2) < 3
    EXPECT_EQ (selectLoudness (slimmableWaveNet (nullptr, 4, -30.0), 0.75), -30.0);

    struct Malformed
    {
        const char* what;
        std::function<void (json&)> edit;
    };
    const Malformed malformed[] = {
        { "allowed counts not rising", [] (json& m) { m["config"]["layers"][0]["slimmable"]["kwargs"]["allowed_channels"] = { 8, 4, 16 }; } },
        { "last count not the channels", [] (json& m) { m["config"]["layers"][0]["channels"] = 32; } },
        { "another method", [] (json& m) { m["config"]["layers"][0]["slimmable"]["method"] = "prune"; } },
        { "a method that is not a string", [] (json& m) { m["config"]["layers"][0]["slimmable"]["method"] = 1; } },
        { "channels that are not an integer", [] (json& m) { m["config"]["layers"][0]["channels"] = 16.0; } },
        { "a layer that is not an object", [] (json& m) { m["config"]["layers"].push_back (3); } },
        { "a config that is not an object", [] (json& m) { m["config"] = json::array(); } },
    };
    // The unedited model gives -30 at size 0.7, as shown above, so an empty result here comes from
    // the edit alone.
    for (const Malformed& c : malformed)
    {
        json edited = model;
        c.edit (edited);
        EXPECT_EQ (selectLoudness (edited, 0.7), std::nullopt) << c.what;
    }

    // Arrays that are not slimmable, or have an empty method, are passed over.
    json passedOver = model;
    // Size 0.0 would cut a slimmable array to its smallest count, so getting -30 back proves that
    // neither array was sliced.
    passedOver["config"]["layers"][0]["slimmable"]["method"] = "";
    passedOver["config"]["layers"].push_back ({ { "channels", 8 } });
    EXPECT_EQ (selectLoudness (passedOver, 0.0), -30.0);
    json noLayers = model;
    noLayers["config"].erase ("layers");
    EXPECT_EQ (selectLoudness (noLayers, 0.0), -30.0);
}

} // namespace
