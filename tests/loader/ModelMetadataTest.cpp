/*
 * Feeds JSON texts to readModelMetadata and checks the record that comes back. Each test takes one
 * text, or a few short ones, through a single call and then compares fields, so no state passes
 * from one test to the next. Together they fix one rule: a value that is absent, of the wrong kind
 * or out of range leaves the default of its own field, while its neighbours are still read.
 * Defaults are 0, an empty string, false, an empty array or, for the manual latency, a void var.
 */
#include "loader/ModelMetadata.h"

#include <gtest/gtest.h>

namespace
{
using Karvo::NeuralAmpLoader::readModelMetadata;

TEST (ModelMetadataTest, anythingButAnObjectGivesTheDefaultRecord)
{
    // These are a JSON null, an array, malformed text, no text at all and a bare number. The
    // reader has to accept each without failing and return a record that looks untouched.
    for (const char* text : { "null", "[1, 2]", "{not json", "", "42" })
    {
        const auto metadata = readModelMetadata (text);
        EXPECT_EQ (metadata.date.year, 0) << text;
        EXPECT_EQ (metadata.name, juce::String()) << text;
        EXPECT_EQ (metadata.loudness, 0.0) << text;
        // manual is a var, so void can be told apart from a real latency of 0.
        EXPECT_TRUE (metadata.training.latency.manual.isVoid()) << text;
        EXPECT_TRUE (metadata.training.latency.delays.isEmpty()) << text;
    }
}

TEST (ModelMetadataTest, everyKeyIsReadFromItsPlace)
{
    // The values differ from the defaults, so a key that is skipped shows up as 0, empty or false.
    // The JSON nests deeper than the record: data.checks.passed lands in training.checks_passed,
    // and the calibration and warnings entries land directly in training.latency.
    const auto metadata = readModelMetadata (R"({
        "date": {"year": 2024, "month": 5, "day": 17, "hour": 13, "minute": 7, "second": 59},
        "gain": 0.5, "gear_make": "Make", "gear_model": "Model", "gear_type": "amp",
        "input_level_dbu": 12.5, "loudness": -21.25, "output_level_dbu": 3.5,
        "modeled_by": "someone", "name": "Lead", "tone_type": "hi_gain",
        "training": {"validation_esr": 0.0125, "settings": {"ignore_checks": true},
                     "data": {"checks": {"passed": true, "version": 3},
                              "latency": {"manual": 120,
                                          "calibration": {"algorithm_version": 1, "delays": [4, 6], "recommended": 5,
                                                          "safety_factor": 2,
                                                          "warnings": {"disagreement_too_high": true,
                                                                       "matches_lookahead": true}}}}}})");
    EXPECT_EQ (metadata.date.year, 2024);
    EXPECT_EQ (metadata.date.month, 5);
    EXPECT_EQ (metadata.date.day, 17);
    EXPECT_EQ (metadata.date.hour, 13);
    EXPECT_EQ (metadata.date.minute, 7);
    EXPECT_EQ (metadata.date.second, 59);
    // 0.5, 12.5, -21.25 and 3.5 have exact binary forms, so exact comparison is fair here.
    EXPECT_EQ (metadata.gain, 0.5);
    EXPECT_EQ (metadata.gear_make, "Make");
    EXPECT_EQ (metadata.gear_model, "Model");
    EXPECT_EQ (metadata.gear_type, "amp");
    EXPECT_EQ (metadata.input_level_dbu, 12.5);
    EXPECT_EQ (metadata.loudness, -21.25);
    EXPECT_EQ (metadata.output_level_dbu, 3.5);
    EXPECT_EQ (metadata.modeled_by, "someone");
    EXPECT_EQ (metadata.name, "Lead");
    EXPECT_EQ (metadata.tone_type, "hi_gain");

    const auto& training = metadata.training;
    EXPECT_EQ (training.validation_esr, 0.0125);
    EXPECT_TRUE (training.ignore_checks);
    EXPECT_TRUE (training.checks_passed);
    EXPECT_EQ (training.checks_version, 3);
    EXPECT_EQ (training.latency.algorithm_version, 1);
    EXPECT_EQ (training.latency.delays, juce::Array<int> ({ 4, 6 }));
    EXPECT_EQ (training.latency.recommended, 5);
    EXPECT_EQ (training.latency.safety_factor, 2);
    EXPECT_TRUE (training.latency.disagreement_too_high);
    EXPECT_TRUE (training.latency.matches_lookahead);
    // The type is checked before the cast because a var holding the string "120" would also
    // convert to 120.
    EXPECT_TRUE (training.latency.manual.isInt());
    EXPECT_EQ (static_cast<int> (training.latency.manual), 120);
}

TEST (ModelMetadataTest, missingOrMistypedLevelsKeepTheirDefaults)
{
    const auto partialDate = readModelMetadata (R"({"date": {"year": 2024, "month": 5}})");
    EXPECT_EQ (partialDate.date.year, 2024);
    EXPECT_EQ (partialDate.date.month, 5);
    EXPECT_EQ (partialDate.date.day, 0);
    EXPECT_EQ (partialDate.date.second, 0);

    // A level that is not an object is treated as absent.
    const auto notObjects = readModelMetadata (R"({"date": [2024], "training": {"data": "none", "settings": 1}})");
    EXPECT_EQ (notObjects.date.year, 0);
    EXPECT_FALSE (notObjects.training.checks_passed);
    EXPECT_FALSE (notObjects.training.ignore_checks);

    // Splices a raw JSON value into the innermost level. The five closing braces match the five
    // levels opened before it, so a change of nesting must alter both ends.
    const auto delays = [] (const char* value) {
        return readModelMetadata (juce::String (R"({"training": {"data": {"latency": {"calibration": {"delays": )") + value
                                  + "}}}}}")
            .training.latency.delays;
    };
    EXPECT_EQ (delays ("[4, 6]"), juce::Array<int> ({ 4, 6 }));
    // A lone number is not wrapped into a one-element array, and an object is not read as a list.
    EXPECT_TRUE (delays ("5").isEmpty());
    EXPECT_TRUE (delays ("{\"a\": 1}").isEmpty());

    const auto manual = [] (const char* value) {
        return readModelMetadata (juce::String (R"({"training": {"data": {"latency": {"manual": )") + value + "}}}}")
            .training.latency.manual;
    };
    // An explicit null ends up like a missing key. Strings and arrays pass through with their own
    // type, so a user of manual has to check what it holds.
    EXPECT_TRUE (manual ("null").isVoid());
    EXPECT_TRUE (manual ("\"auto\"").isString());
    EXPECT_TRUE (manual ("[1, 2]").isArray());
}

} // namespace

namespace
{
TEST (ModelMetadataTest, integersOutsideWhatAFieldHoldsReadAsMissing)
{
    // JUCE's conversion of an out-of-range double to int is undefined; of an int64 it wraps.
    const auto metadata = Karvo::NeuralAmpLoader::readModelMetadata (R"({"date": {"year": 4e2820, "month": 4294967297, "day": 3},
        "training": {"data": {"checks": {"version": -1e300}, "latency": {"manual": 1e20,
        "calibration": {"recommended": -2147483648, "safety_factor": 2147483647, "delays": [1e99, 5]}}}}})");

    // 4e2820 is beyond the largest double, and 4294967297 is 2^32 + 1, which would wrap to a
    // believable month of 1. Both must give 0, while day, in the same object, still reads 3.
    EXPECT_EQ (metadata.date.year, 0);
    EXPECT_EQ (metadata.date.month, 0);
    EXPECT_EQ (metadata.date.day, 3);
    EXPECT_EQ (metadata.training.checks_version, 0);
    EXPECT_TRUE (metadata.training.latency.manual.isVoid());
    // -2147483648 and 2147483647 are the limits of a 32-bit int, and even these two values
    // themselves read as missing.
    EXPECT_EQ (metadata.training.latency.recommended, 0);
    EXPECT_EQ (metadata.training.latency.safety_factor, 0);
    // An unusable entry becomes 0 instead of being dropped, so the later entries keep their index:
    // [1e99, 5] gives [0, 5].
    ASSERT_EQ (metadata.training.latency.delays.size(), 2);
    EXPECT_EQ (metadata.training.latency.delays[0], 0);
    EXPECT_EQ (metadata.training.latency.delays[1], 5);
}
} // namespace
