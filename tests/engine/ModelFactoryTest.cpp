/*
 * Drives model JSON through nam::create_dsp_from_json and checks what comes out: a DSP, or an
 * exception with an exact message. Cases start from a valid model of a registered test
 * architecture, change one or two parts of it and load the result. That architecture accepts
 * whatever weights it is given and writes the rates and the weight count it saw to one shared
 * record, so a test must read the record straight after its own load. Registration has to come
 * before the first load and may happen only once per process.
 */
#include "EngineTestUtils.h"

#include "engine/ModelFactory.h"

using namespace enginetest;

namespace
{
// A test architecture whose model is the identity DSP; it records what the factory hands it.
struct Recorded
{
    double parserRate = 0.0;
    double createRate = 0.0;
    size_t weightCount = 0;
};
// Shared by the tests in this file and never cleared. A load that fails before the parser runs
// leaves the previous values here, so they mean something only after a successful load.
Recorded recorded;

// Counts its weights without interpreting them, so a list of any length loads and weight errors
// can only come from the factory itself.
class IdentityConfig : public nam::ModelConfig
{
public:
    std::unique_ptr<nam::DSP> create (std::vector<float> weights, double expectedSampleRate) override
    {
        recorded.weightCount = weights.size();
        recorded.createRate = expectedSampleRate;
        return std::make_unique<nam::DSP> (1, 1, expectedSampleRate);
    }
};

void registerIdentityOnce()
{
    // The static's initialiser runs on the first call only. A second registration under the same
    // name throws, so without it the second model built here would already fail.
    static const bool registered = []
    {
        // The parser ignores the config object, which lets tests put any content there and see
        // only the checks the factory makes by itself.
        nam::register_config_parser ("TestIdentity", [] (const json&, double rate)
        {
            recorded.parserRate = rate;
            return std::make_unique<IdentityConfig>();
        });
        return true;
    }();
    (void) registered;
}

json identityModel (const std::string& version = "0.5.0")
{
    registerIdentityOnce();
    auto model = modelObject ("TestIdentity", json::object(), { 1.0f, 2.0f, 3.0f });
    model["version"] = version;
    return model;
}
} // namespace

// Full support ends at 0.7.0 exactly: 0.7.1 and 0.7.99 still load but warn, and 0.8.0 is refused.
// Text that is not three plain numbers gets the same refusal as a version out of range, whether it
// has a leading space, a prefix, a suffix or a trailing newline.
TEST (ModelVersion, supportedRangeLoadsAndPartialSupportWarnsOncePerCheck)
{
    struct Row
    {
        const char* version;
        bool loads;
        int warnings; // create_dsp_from_json checks the version twice
    };
    const Row rows[] = {
        { "0.5.0", true, 0 },   { "0.6.13", true, 0 },   { "0.7.0", true, 0 },       { "0.7.1", true, 2 },   { "0.7.99", true, 2 },
        { "0.4.9", false, 0 },  { "0.8.0", false, 0 },   { "1.0.0", false, 0 },      { "0.5", false, 0 },    { "0.5.0-beta", false, 0 },
        { " 0.5.0", false, 0 }, { "v0.5.0", false, 0 },  { "", false, 0 },           { "0..5", false, 0 },   { "0.5.0\n", false, 0 },
    };
    for (const auto& row : rows)
    {
        // Each row captures separately, so one version's warnings are not counted for the next.
        // thrownMessage turns the exception into text, which lets the capture be closed for
        // refused versions too.
        testing::internal::CaptureStderr();
        const auto message = thrownMessage ([&] { nam::create_dsp_from_json (identityModel (row.version)); });
        const auto err = testing::internal::GetCapturedStderr();
        if (row.loads)
            EXPECT_EQ (message, "<no exception>") << row.version;
        else
            EXPECT_EQ (message, "Model config is an unsupported version " + std::string (row.version) + ".") << row.version;

        const std::string warning = "Model config is a partially-supported version " + std::string (row.version)
                                    + ". Continuing with partial support.\n";
        int warnings = 0;
        // Searches for the whole line, newline included, and resumes one character after each hit,
        // so two identical warnings in a row count as two.
        for (size_t at = err.find (warning); at != std::string::npos; at = err.find (warning, at + 1))
            ++warnings;
        EXPECT_EQ (warnings, row.warnings) << row.version;
    }
}

TEST (ModelVersion, parseVersionStringErrors)
{
    // 2147483648 is one more than the largest 32-bit int, the smallest value that must be reported
    // as out of range.
    EXPECT_EQ (thrownMessage ([] { nam::parse_version_string ("0.2147483648.0"); }), "Version string out of range: 0.2147483648.0");
    EXPECT_THROW (nam::parse_version_string ("0.2147483648.0"), std::out_of_range);
    EXPECT_THROW (nam::parse_version_string ("0.x.0"), std::invalid_argument);
    // A minus sign gets a message of its own here, apart from the one for text with the wrong
    // number of components.
    EXPECT_EQ (thrownMessage ([] { nam::parse_version_string ("0.-1.0"); }), "Negative version component: 0.-1.0");
    EXPECT_EQ (thrownMessage ([] { nam::parse_version_string ("1"); }), "Invalid version string: 1");
    const auto v = nam::parse_version_string ("3.14.159");
    EXPECT_EQ (v.major, 3);
    EXPECT_EQ (v.minor, 14);
    EXPECT_EQ (v.patch, 159);

    // A component beyond 32 bits passes the pattern and is reported as out of range.
    EXPECT_THROW (nam::check_model_version ("0.99999999999.0"), std::out_of_range);
}

TEST (ModelVersion, aVersionOfTensOfThousandsOfDigitsIsUnsupportedWithoutRunningOutOfStack)
{
    // The long run sits in the patch, in a version without dots, in the minor number and in
    // trailing blanks. A matcher that recurses once per character would go 40000 calls deep on
    // these.
    for (const auto& version : { "0.5." + std::string (40000, '1'), std::string (40000, '7'), "0." + std::string (40000, '5') + ".0",
                                 "0.5.0" + std::string (40000, ' ') })
    {
        EXPECT_EQ (thrownMessage ([&] { nam::check_model_version (version); }), "Model config is an unsupported version " + version + ".")
            << version.size();
        EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (identityModel (version)); }),
                   "Model config is an unsupported version " + version + ".");
    }

    // The length bound is that of three ten-digit numbers: padded with zeros, 0.5.0 still reads.
    const std::string longest = "0.5." + std::string (28, '0');
    // "0.5." is 4 characters and the zeros are 28, which makes 32: three times ten digits plus two
    // dots. One more zero makes 33 and is refused, although the number would still be 0.
    EXPECT_EQ (thrownMessage ([&] { nam::check_model_version (longest); }), "<no exception>");
    EXPECT_EQ (thrownMessage ([&] { nam::check_model_version (longest + "0"); }),
               "Model config is an unsupported version " + longest + "0.");
}

TEST (ModelFactory, modelObjectErrorsInTheirOrder)
{
    struct Row
    {
        const char* name;
        // Applied to a fresh valid model, so the row's edit is the only thing wrong with it.
        std::function<void (json&)> edit;
        std::string message;
    };
    const std::vector<Row> rows = {
        { "no weights", [] (json& m) { m.erase ("weights"); }, "Corrupted model file is missing weights." },
        { "unsupported version is reported before missing weights", [] (json& m)
          {
              // Both faults are present at once; the expected message shows that the version is
              // judged first.
              m.erase ("weights");
              m["version"] = "0.4.0";
          },
          "Model config is an unsupported version 0.4.0." },
        { "lower-case architecture", [] (json& m) { m["architecture"] = "wavenet"; }, "No config parser registered for architecture: wavenet" },
        { "version not a string", [] (json& m) { m["version"] = 5; }, "[json.exception.type_error.302] type must be string, but is number" },
        { "weights hold a string", [] (json& m) { m["weights"] = json::array ({ 1.0, "x" }); },
          "[json.exception.type_error.302] type must be number, but is string" },
        { "weights not an array", [] (json& m) { m["weights"] = 3; }, "[json.exception.type_error.302] type must be array, but is number" },
        { "loudness a string", [] (json& m) { m["metadata"] = { { "loudness", "loud" } }; },
          "[json.exception.type_error.302] type must be number, but is string" },
        { "output level a boolean", [] (json& m) { m["metadata"] = { { "output_level_dbu", true } }; },
          "[json.exception.type_error.302] type must be number, but is boolean" },
        { "sample rate a string", [] (json& m) { m["sample_rate"] = "48k"; }, "[json.exception.type_error.302] type must be number, but is string" },
        { "sample rate of 1 GHz", [] (json& m) { m["sample_rate"] = 1.0e9; },
          "Model sample rate 1000000000.000000 Hz is above the highest rate a model can use (768000 Hz)." },
        { "a config number written as 1e10", [] (json& m) { m["config"] = { { "channels", 1.0e10 } }; },
          "Model config holds the number 10000000000.0, larger than any model can use." },
        { "a config integer past the int range", [] (json& m) { m["config"] = { { "sizes", { 1, 4294967297ull } } }; },
          "Model config holds the number 4294967297, larger than any model can use." },
        { "a negative config number past the int range", [] (json& m) { m["config"] = { { "a", { { "b", -3.0e9 } } } }; },
          "Model config holds the number -3000000000.0, larger than any model can use." },
    };
    for (const auto& row : rows)
    {
        auto model = identityModel();
        row.edit (model);
        // The texts are compared whole, including those the JSON library writes, so a changed
        // check order or a new conversion shows up here.
        EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (model); }), row.message) << row.name;
    }

    // A top level that is not an object fails at the first lookup by key, with the library's own
    // error.
    EXPECT_EQ (thrownMessage ([] { nam::create_dsp_from_json (json::array()); }), "[json.exception.type_error.304] cannot use at() with array");

    // The render tool hands the factory whatever its parser built; copies of the tree
    // recurse once per level, so the depth is judged first, without recursion.
    for (const int depth : { 65, 100000 })
    {
        auto model = identityModel();
        // The model object itself is level 1, so depth - 1 arrays inside it reach exactly the
        // depth: 64 arrays give 65 levels, one too many. The parsed value is moved into place, not
        // copied.
        model["config"] = json::parse (std::string ((size_t) depth - 1, '[') + std::string ((size_t) depth - 1, ']'));
        EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (model); }), "Model object nests objects and arrays deeper than 64 levels.")
            << depth;
    }
    auto deepest = identityModel();
    // 63 arrays plus the model object make 64 levels, the deepest accepted. Metadata that is an
    // array is otherwise ignored, so nothing else objects to it.
    deepest["metadata"] = json::parse (std::string (63, '[') + std::string (63, ']'));
    EXPECT_EQ (thrownMessage ([&] { nam::create_dsp_from_json (deepest); }), "<no exception>");
    for (const char* key : { "version", "architecture", "config" })
    {
        auto model = identityModel();
        model.erase (key);
        // Only the fact of a failure is fixed for these keys, not its wording.
        EXPECT_THROW (nam::create_dsp_from_json (model), std::exception) << key;
    }
}

TEST (ModelFactory, metadataValuesReachTheModel)
{
    struct Row
    {
        json metadata;
        bool hasLoudness;
        double loudness;
        bool hasInput;
        bool hasOutput;
    };
    // Integers count as numbers, a null loudness counts as absent, and metadata that is not an
    // object is passed over without an error. An absent loudness reads as 0.0, which is why
    // has_loudness is checked beside the value.
    const Row rows[] = {
        { json { { "loudness", -18.5 }, { "input_level_dbu", 12.3456789 }, { "output_level_dbu", 4 } }, true, -18.5, true, true },
        { json { { "loudness", nullptr } }, false, 0.0, false, false },
        { json::array(), false, 0.0, false, false },
        { json(), false, 0.0, false, false },
        { json { { "loudness", 3u } }, true, 3.0, false, false },
    };
    for (const auto& row : rows)
    {
        auto model = identityModel();
        // A null row means the key is not written at all, which differs from writing a null.
        if (! row.metadata.is_null())
            model["metadata"] = row.metadata;
        const auto dsp = nam::create_dsp_from_json (model);
        EXPECT_EQ (dsp->has_loudness(), row.hasLoudness) << row.metadata;
        EXPECT_EQ (dsp->get_loudness(), row.loudness) << row.metadata;
        EXPECT_EQ (dsp->has_input_level(), row.hasInput) << row.metadata;
        EXPECT_EQ (dsp->has_output_level(), row.hasOutput) << row.metadata;
    }

    auto model = identityModel();
    model["metadata"] = { { "input_level_dbu", 12.3456789 } };
    // The level is kept in single precision, so the expected value is rounded the same way; the
    // double 12.3456789 would not compare equal.
    EXPECT_EQ (nam::create_dsp_from_json (model)->get_input_level(), static_cast<float> (12.3456789));
}

TEST (ModelFactory, sampleRateAndWeightsReachTheArchitecture)
{
    auto model = identityModel();
    model.erase ("sample_rate");
    nam::create_dsp_from_json (model);
    // A missing rate becomes -1, and parser and create must both be given that same value.
    EXPECT_EQ (recorded.parserRate, -1.0);
    EXPECT_EQ (recorded.createRate, -1.0);
    EXPECT_EQ (recorded.weightCount, 3u);
    EXPECT_EQ (nam::read_sample_rate (json::array()), -1.0);

    model["sample_rate"] = 44100;
    // Booleans convert to float weights, unlike the boolean output level, which is refused. The
    // two entries also differ from the default three, so a stale count would be noticed.
    model["weights"] = json::array ({ true, false });
    const auto dsp = nam::create_dsp_from_json (model);
    EXPECT_EQ (recorded.createRate, 44100.0);
    EXPECT_EQ (dsp->get_expected_sample_rate(), 44100.0);
    EXPECT_EQ (recorded.weightCount, 2u);
}

TEST (ModelFactory, secondRegistrationIsRefusedAndLeavesTheFirst)
{
    // Called here as well, so that the test holds when it runs alone or before the others.
    registerIdentityOnce();
    EXPECT_EQ (thrownMessage ([] { nam::register_config_parser ("TestIdentity", nullptr); }),
               "Config parser already registered for: TestIdentity");
    // Had the refused call replaced the parser with its null function, this load would fail.
    EXPECT_NO_THROW (nam::create_dsp_from_json (identityModel()));
    // No test registers this name: the engine's own architectures are guarded by the same rule.
    EXPECT_EQ (thrownMessage ([] { nam::register_config_parser ("WaveNet", nullptr); }), "Config parser already registered for: WaveNet");
}
