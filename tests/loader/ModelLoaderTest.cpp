#include "models/LoaderTestModels.h"

#include "engine/ModelFactory.h"
#include "loader/Engine.h"
#include "loader/ModelLoader.h"
#include "models/Catalogue.h"
#include "models/ProbeSignal.h"
#include "reference/ModelFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Karvo::NeuralAmpLoader::Engine;
using Karvo::NeuralAmpLoader::ResamplingNamDSP;
using nlohmann::json;

std::unique_ptr<ResamplingNamDSP> load (const juce::MemoryBlock& bytes, double hostRate = 0.0, int blockSize = 0,
                                        double size = -1.0, const std::function<bool()>& shouldCancel = {})
{
    Engine engine;
    engine.hostSampleRate = hostRate;
    engine.hostBlockSize = blockSize;
    return Karvo::NeuralAmpLoader::loadResamplingNamDSP (engine, bytes, shouldCancel, size);
}

std::unique_ptr<ResamplingNamDSP> load (const json& model, double hostRate = 0.0, int blockSize = 0, double size = -1.0)
{
    return load (loadertest::bytesOf (model), hostRate, blockSize, size);
}

double fileRate (const json& model)
{
    return model.contains ("sample_rate") ? model["sample_rate"].get<double>() : 48000.0;
}

// Channel 0 of the probe signal through an object prepared at its model's own rate (so
// without conversion) with the DC blocker off: the played network alone, run in place.
std::vector<double> playDirect (ResamplingNamDSP& dsp, int frames, int blockSize)
{
    dsp.dcEnabled = false;
    const reference::Signal probe = testmodels::probeSignal (1, static_cast<size_t> (frames));
    std::vector<double> output;
    juce::AudioBuffer<double> block (2, blockSize);
    for (int start = 0; start < frames; start += blockSize)
    {
        const int n = std::min (blockSize, frames - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        block.copyFrom (0, 0, probe[0].data() + start, n);
        dsp.processHostBlock (block);
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    }
    return output;
}

// Signals of different lengths, or a silent expected signal (two silent outputs would
// match whatever the loader did), fail the test and compare as infinitely far apart.
double relativeRms (const std::vector<double>& actual, const std::vector<double>& expected)
{
    if (actual.size() != expected.size())
    {
        ADD_FAILURE() << "relativeRms: " << actual.size() << " samples compared with " << expected.size();
        return std::numeric_limits<double>::infinity();
    }
    double difference = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        difference += (actual[i] - expected[i]) * (actual[i] - expected[i]);
        energy += expected[i] * expected[i];
    }
    if (energy == 0.0)
    {
        ADD_FAILURE() << "relativeRms: the expected signal is silent";
        return std::numeric_limits<double>::infinity();
    }
    return std::sqrt (difference / energy);
}

// The reference model's output for `input` from the state the engine's reset leaves: after
// the silence its warm-up pushes in blocks of maxBlock. A bounded model only needs its
// receptive field of silence; a recurrent one must see exactly what the engine pushed.
std::vector<double> referenceAfterWarmUp (const reference::Model& model, const std::vector<double>& input, int maxBlock)
{
    const int warmUp = model.warmUpSampleCount();
    const int settle = model.receptiveField() > 0 ? std::max (warmUp, model.receptiveField()) : warmUp;
    const size_t silence = static_cast<size_t> ((settle + maxBlock - 1) / maxBlock * maxBlock);
    reference::Signal padded (1, std::vector<double> (silence, 0.0));
    padded[0].insert (padded[0].end(), input.begin(), input.end());
    std::vector<double> output = model.process (padded)[0];
    output.erase (output.begin(), output.begin() + static_cast<std::ptrdiff_t> (silence));
    return output;
}

std::vector<double> referenceOutput (const reference::Model& model, int frames, int maxBlock)
{
    return referenceAfterWarmUp (model, testmodels::probeSignal (1, static_cast<size_t> (frames))[0], maxBlock);
}

// The latency probe's answer worked out on the reference: reset for 64-sample blocks,
// 2048 samples of impulse response, the first reaching 1 % of the peak; -1 when silent.
int referenceLatency (const reference::Model& model)
{
    std::vector<double> impulse (2048, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> response = referenceAfterWarmUp (model, impulse, 64);
    double peak = 0.0;
    for (const double value : response)
        peak = std::max (peak, std::abs (value));
    for (size_t i = 0; peak > 0.0 && i < response.size(); ++i)
        if (std::abs (response[i]) >= 0.01 * peak)
            return static_cast<int> (i);
    return -1;
}

TEST (ModelLoaderTest, everyMonoCatalogueModelLoadsAndPlaysAndNoOtherDoes)
{
    for (const auto& [name, model] : testmodels::catalogue())
    {
        SCOPED_TRACE (name);
        const auto reference = reference::makeModel (model);
        const bool mono = reference->inChannels() == 1 && reference->outChannels() == 1;
        const double rate = fileRate (model);

        std::unique_ptr<ResamplingNamDSP> dsp;
        EXPECT_NO_THROW (dsp = load (model, rate, 256));
        ASSERT_EQ (dsp != nullptr, mono);
        if (! mono)
            continue;

        EXPECT_EQ (dsp->modelSampleRate, rate);
        EXPECT_FALSE (dsp->isResampling());
        EXPECT_EQ (dsp->measuredLatencySamples, referenceLatency (*reference));

        // Run in place on channel 0, the network gives what the reference gives.
        EXPECT_LT (relativeRms (playDirect (*dsp, 3000, 256), referenceOutput (*reference, 3000, 256)), 1e-5);
    }
}

TEST (ModelLoaderTest, badInputGivesNullWithoutThrowing)
{
    const json good = testmodels::catalogueEntry ("wavenet_two_arrays").model;
    const std::string goodText = good.dump();
    const auto edited = [&] (const std::function<void (json&)>& edit) {
        json model = good;
        edit (model);
        return loadertest::bytesOf (model);
    };
    const auto text = [] (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); };

    // Grouped input convolutions run at full size but cannot be sliced.
    json grouped = testmodels::catalogueEntry ("wavenet_groups_input").model;
    grouped["config"]["layers"][0]["slimmable"] = { { "method", "slice_channels_uniform" },
                                                    { "kwargs", { { "allowed_channels", { 2, 4 } } } } };
    const juce::MemoryBlock slicedGroupedInput = loadertest::bytesOf (grouped);
    ASSERT_NE (load (slicedGroupedInput, 48000.0, 128, 1.0), nullptr);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        double size = -1.0;
    };
    const Case cases[] = {
        { "empty data", {} },
        { "truncated JSON", text (goodText.substr (0, goodText.size() / 2)) },
        { "text that is not JSON", text ("NAM model") },
        { "JSON with a comment", text (goodText + " // trailing comment") },
        { "a JSON array at the root", text ("[1, 2, 3]") },
        { "null at the root", text ("null") },
        { "no version", edited ([] (json& m) { m.erase ("version"); }) },
        { "version below 0.5.0", edited ([] (json& m) { m["version"] = "0.4.9"; }) },
        { "version above 0.7", edited ([] (json& m) { m["version"] = "0.8.0"; }) },
        { "version that is a number", edited ([] (json& m) { m["version"] = 5; }) },
        { "one weight short", edited ([] (json& m) { m["weights"].erase (m["weights"].size() - 1); }) },
        { "one weight too many", edited ([] (json& m) { m["weights"].push_back (0.5); }) },
        { "no weights", edited ([] (json& m) { m.erase ("weights"); }) },
        { "weights that are a string", edited ([] (json& m) { m["weights"] = "0.1 0.2"; }) },
        { "a weight that is a string", edited ([] (json& m) { m["weights"][3] = "0.1"; }) },
        { "config that is a string", edited ([] (json& m) { m["config"] = "WaveNet"; }) },
        { "config that is an array", edited ([] (json& m) { m["config"] = json::array(); }) },
        { "no config", edited ([] (json& m) { m.erase ("config"); }) },
        { "an unregistered architecture", edited ([] (json& m) { m["architecture"] = "wavenet"; }) },
        { "a loudness that is not a number", edited ([] (json& m) { m["metadata"]["loudness"] = "loud"; }) },
        { "a model with two outputs", loadertest::bytesOf (testmodels::catalogueEntry ("wavenet_post_head_stereo_out").model) },
        { "a model with two inputs", loadertest::bytesOf (testmodels::catalogueEntry ("lstm_stereo").model) },
        { "a size for a model that is not slimmable", loadertest::bytesOf (testmodels::catalogueEntry ("lstm_1x8").model), 0.5 },
        { "size 1.0 for a model that is not slimmable", loadertest::bytesOf (good), 1.0 },
        { "a size that selects a slice the model refuses", slicedGroupedInput, 0.0 },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<ResamplingNamDSP> dsp;
        EXPECT_NO_THROW (dsp = load (c.bytes, 48000.0, 128, c.size));
        EXPECT_EQ (dsp, nullptr);
    }
    ASSERT_NE (load (loadertest::bytesOf (good), 48000.0, 128), nullptr);
}

// Files as a hostile sender writes them: each is refused before anything is built, where
// it would otherwise allocate gigabytes, run for minutes, read an int from an out-of-range
// number (undefined, or wrapped to another value) or overflow the stack.
TEST (ModelLoaderTest, hostileModelFilesAreRefusedWithoutThrowing)
{
    const json good = testmodels::catalogueEntry ("wavenet_two_arrays").model;
    const json lstm = testmodels::catalogueEntry ("lstm_1x8").model;
    const auto edited = [] (json model, const std::function<void (json&)>& edit) {
        edit (model);
        return loadertest::bytesOf (model);
    };
    // The model's text with `inner` in place of its metadata.
    const auto withMetadataText = [&] (const std::string& inner) {
        json model = good;
        model["metadata"] = "@";
        auto text = model.dump();
        text.replace (text.find ("\"@\""), 3, inner);
        return juce::MemoryBlock (text.data(), text.size());
    };
    const std::string deep = std::string (100000, '[') + std::string (100000, ']');

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "a sample rate of 1 GHz", edited (good, [] (json& m) { m["sample_rate"] = 1.0e9; }) },
        { "an LSTM at 1e12 Hz (its warm-up is half a second of its rate)", edited (lstm, [] (json& m) { m["sample_rate"] = 1.0e12; }) },
        { "a sample rate of 10 Hz", edited (good, [] (json& m) { m["sample_rate"] = 10.0; }) },
        { "channels written as 1e10", edited (good, [] (json& m) { m["config"]["layers"][0]["channels"] = 1.0e10; }) },
        { "channels written as 3e9", edited (good, [] (json& m) { m["config"]["layers"][0]["channels"] = 3.0e9; }) },
        { "channels of 2^32 + 1 (read as 1 when wrapped)", edited (good, [] (json& m) { m["config"]["layers"][0]["channels"] = 4294967297ull; }) },
        { "an LSTM hidden size of 2^31 + 8", edited (lstm, [] (json& m) { m["config"]["hidden_size"] = 2147483656ll; }) },
        { "metadata nested 100000 deep", withMetadataText (deep) },
        { "config nested 100000 deep", edited (good, [] (json& m) { m["config"]["extra"] = "@"; }) },
        { "metadata with a 30-digit integer", withMetadataText ("{\"loudness\": 123456789012345678901234567890}") },
        { "metadata with a 10-digit exponent", withMetadataText ("{\"loudness\": 1e1234567890}") },
        { "metadata holding invalid UTF-8", withMetadataText ("{\"name\": \"\xF0\x9F\"}") },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = c.bytes;

        if (juce::String (c.what).startsWith ("config nested"))
        {
            auto text = bytes.toString().toStdString();
            text.replace (text.find ("\"@\""), 3, deep);
            bytes = juce::MemoryBlock (text.data(), text.size());
        }

        std::unique_ptr<ResamplingNamDSP> dsp;
        EXPECT_NO_THROW (dsp = load (bytes, 48000.0, 128));
        EXPECT_EQ (dsp, nullptr);
    }

    // Controls: the edges of the allowed rates and a fractional metadata value still load.
    EXPECT_NE (load (edited (good, [] (json& m) { m["sample_rate"] = 768000.0; }), 48000.0, 128), nullptr);
    EXPECT_NE (load (edited (good, [] (json& m) { m["sample_rate"] = 8000.0; }), 48000.0, 128), nullptr);
    EXPECT_NE (load (withMetadataText ("{\"loudness\": -18.123456789012345678901234e-5}"), 48000.0, 128), nullptr);
}

// Parsing a text allocates far more than its bytes, and a JSON value that runs out of
// memory while it unwinds ends the process: the size is judged before anything parses.
TEST (ModelLoaderTest, aModelTextPastThirtyTwoMegabytesIsRefusedBeforeItIsParsed)
{
    constexpr size_t bound = 32u << 20;
    EXPECT_EQ (Karvo::NeuralAmpLoader::maxModelTextBytes, bound);

    // A valid model padded with white space after its object, to the bound and one past it.
    const auto padded = [] (size_t size) {
        auto text = loadertest::identityLikeModel (48000.0).dump();
        text.resize (size, ' ');
        return juce::MemoryBlock (text.data(), text.size());
    };
    EXPECT_NE (load (padded (bound), 48000.0, 128), nullptr);
    EXPECT_EQ (load (padded (bound + 1), 48000.0, 128), nullptr);
    EXPECT_FALSE (Karvo::NeuralAmpLoader::isWithinModelTextBound (bound + 1));
    EXPECT_TRUE (Karvo::NeuralAmpLoader::isWithinModelTextBound (bound));
}

// Every value but the top-level weights becomes a JSON value in a tree that the loader
// copies: a text of short values took a gigabyte. Past four million of them the text is
// refused; the weights themselves are read straight into floats and never counted.
TEST (ModelLoaderTest, aTextOfMoreThanFourMillionValuesBesidesItsWeightsIsRefused)
{
    const auto withMetadataValues = [] (size_t count) {
        auto model = loadertest::identityLikeModel (48000.0);
        model["metadata"] = "@";
        auto text = model.dump();
        std::string values = "[";
        values.reserve (2 * count + 2);
        for (size_t i = 0; i < count; ++i)
            values += i == 0 ? "0" : ",0";
        values += "]";
        text.replace (text.find ("\"@\""), 3, values);
        return juce::MemoryBlock (text.data(), text.size());
    };

    // The model around the list holds a few dozen values of its own.
    EXPECT_NE (load (withMetadataValues (4000000 - 100), 48000.0, 128), nullptr);
    EXPECT_EQ (load (withMetadataValues (4000001), 48000.0, 128), nullptr);
}

// Inputs the model-file fuzz target found, kept in its regression folder: each ends in the
// usual failed load (the last, a 40 kB WaveNet whose warm-up ran for seconds, at once).
TEST (ModelLoaderTest, theFuzzRegressionsOfModelFilesFailAsLoads)
{
    const juce::File folder (juce::String::fromUTF8 (PELORIN_FUZZ_REGRESSIONS "/model_file"));
    for (const char* name : { "version-of-40000-digits.nam", "wavenet-layer-kernel-of-2e7-taps.nam", "wavenet-head-kernel-of-2e7-taps.nam",
                              "convnet-dilations-of-1.6e7.nam", "wavenet-every-dilation-60000.nam" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (bytes));
        std::unique_ptr<ResamplingNamDSP> dsp;
        EXPECT_NO_THROW (dsp = load (bytes, 48000.0, 128));
        EXPECT_EQ (dsp, nullptr);
    }
}

TEST (ModelLoaderTest, onlySizesFromZeroToOneAreApplied)
{
    const json slimmable = testmodels::catalogueEntry ("slimmable_wavenet").model;
    const json plain = testmodels::catalogueEntry ("wavenet_two_arrays").model;

    for (const double size : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE (size);
        auto dsp = load (slimmable, 48000.0, 256, size);
        ASSERT_NE (dsp, nullptr);
        const auto reference = reference::makeModel (slimmable, size);
        EXPECT_EQ (dsp->measuredLatencySamples, referenceLatency (*reference));
        EXPECT_LT (relativeRms (playDirect (*dsp, 2000, 256), referenceOutput (*reference, 2000, 256)), 1e-5);
    }
    // Outside [0, 1] nothing is applied: the full network plays, and a plain model loads.
    for (const double size : { -1.0, 1.0000001, -0.0000001 })
    {
        SCOPED_TRACE (size);
        auto dsp = load (slimmable, 48000.0, 256, size);
        ASSERT_NE (dsp, nullptr);
        EXPECT_LT (relativeRms (playDirect (*dsp, 2000, 256), referenceOutput (*reference::makeModel (slimmable), 2000, 256)),
                   1e-5);
        EXPECT_NE (load (plain, 48000.0, 256, size), nullptr);
    }
}

TEST (ModelLoaderTest, aContainerPlaysTheSubmodelItsSizeChooses)
{
    const json container = testmodels::catalogueEntry ("container_two_wavenets").model;
    for (const double size : { -1.0, 0.2, 0.5, 1.0 })
    {
        SCOPED_TRACE (size);
        auto dsp = load (container, 48000.0, 256, size);
        ASSERT_NE (dsp, nullptr);
        const auto reference = size < 0.0 ? reference::makeModel (container) : reference::makeModel (container, size);
        EXPECT_LT (relativeRms (playDirect (*dsp, 2000, 256), referenceOutput (*reference, 2000, 256)), 1e-5);
    }
}

TEST (ModelLoaderTest, theObjectIsPreparedOnlyForAnEngineThatKnowsItsHost)
{
    const json model = loadertest::identityLikeModel (44100.0);

    auto unprepared = load (model);
    ASSERT_NE (unprepared, nullptr);
    EXPECT_EQ (unprepared->getHostSampleRate(), 0.0);
    EXPECT_FALSE (unprepared->dcEnabled);
    EXPECT_EQ (unprepared->getInnerSampleRate(), 44100.0);
    EXPECT_EQ (load (model, 48000.0, 0)->getHostSampleRate(), 0.0);

    auto prepared = load (model, 48000.0, 512);
    ASSERT_NE (prepared, nullptr);
    EXPECT_TRUE (prepared->dcEnabled);
    EXPECT_TRUE (prepared->isResampling());
    EXPECT_GT (prepared->getLatencySamples(), 0);
    EXPECT_EQ (prepared->model->get_sample_rate(), 48000.0);
    EXPECT_EQ (prepared->model->get_max_buffer_size(), prepared->getMaxInnerBlockSize());

    json withoutRate = model;
    withoutRate.erase ("sample_rate");
    EXPECT_EQ (load (withoutRate)->modelSampleRate, 48000.0);
}

TEST (ModelLoaderTest, theLatencyCalibrationIsKeptFromTheMetadata)
{
    json model = loadertest::identityLikeModel (48000.0);
    model["metadata"] = json::parse (R"({"name": "x", "training": {"data": {"latency": {
        "calibration": {"algorithm_version": 2, "delays": [4, 6], "recommended": 5, "safety_factor": 1,
                        "warnings": {"disagreement_too_high": true, "matches_lookahead": false}},
        "manual": 7}}}})");
    auto dsp = load (model);
    ASSERT_NE (dsp, nullptr);
    const auto& calibration = dsp->latencyCalibration;
    EXPECT_EQ (calibration.algorithm_version, 2);
    EXPECT_EQ (calibration.delays, juce::Array<int> ({ 4, 6 }));
    EXPECT_EQ (calibration.recommended, 5);
    EXPECT_EQ (calibration.safety_factor, 1);
    EXPECT_TRUE (calibration.disagreement_too_high);
    EXPECT_FALSE (calibration.matches_lookahead);
    EXPECT_EQ (static_cast<int> (calibration.manual), 7);
}

TEST (ModelLoaderTest, theLoudnessGainComesFromTheMetadata)
{
    json model = loadertest::identityLikeModel (48000.0);
    model["metadata"]["loudness"] = -30.0;
    auto dsp = load (model);
    ASSERT_NE (dsp, nullptr);
    EXPECT_DOUBLE_EQ (dsp->loudnessGain, std::pow (10.0, 12.0 / 20.0));
    EXPECT_DOUBLE_EQ (load (loadertest::identityLikeModel (48000.0))->loudnessGain, 1.0);
}

TEST (ModelLoaderTest, aCancelAtAnyPointGivesNull)
{
    const juce::MemoryBlock bytes = loadertest::bytesOf (testmodels::catalogueEntry ("wavenet_two_arrays").model);
    int polls = 0;
    ASSERT_NE (load (bytes, 48000.0, 128, -1.0, [&] { ++polls; return false; }), nullptr);
    ASSERT_GT (polls, 32);

    // Answering true from the k-th poll on, for every k the load makes.
    for (int k = 0; k < polls; ++k)
    {
        int asked = 0;
        EXPECT_EQ (load (bytes, 48000.0, 128, -1.0, [&] { return asked++ >= k; }), nullptr) << "cancelled at poll " << k;
    }
}

} // namespace
