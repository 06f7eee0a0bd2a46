// Writes the seed corpus of every fuzz target into <folder>/<target>/, made by our own
// generators: catalogue models of the test-model generator, impulse responses in every
// format JUCE's writers make, and the state trees, settings and records this plug-in
// writes. The same seeds start the libFuzzer campaigns (see README.md).

#include "plugin/PluginProcessor.h"
#include "rig/EngineStateTree.h"

#include "models/Catalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
juce::File folderFor (const juce::File& root, const char* target)
{
    auto folder = root.getChildFile (target);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
}

void write (const juce::File& folder, const juce::String& name, const std::string& text)
{
    write (folder, name, juce::MemoryBlock (text.data(), text.size()));
}

juce::MemoryBlock bytesOfText (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

// A short decaying response, different in each channel.
juce::AudioBuffer<float> response (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (17);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-0.01f * (float) i));

    return buffer;
}

juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& signal, double rate, int bits, int quality = 0)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (block, false), rate, (unsigned int) signal.getNumChannels(), bits, {}, quality));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());

    writer.reset();
    return block;
}

void writeModels (const juce::File& root, std::vector<juce::MemoryBlock>& models)
{
    const auto folder = folderFor (root, "model_file");
    const auto names = testmodels::catalogueNames();

    // Every third catalogue model keeps the corpus quick to run while covering each architecture.
    for (size_t i = 0; i < names.size(); i += 3)
    {
        const auto text = testmodels::catalogueEntry (names[i]).model.dump();
        write (folder, juce::String (names[i]) + ".nam", text);
        models.push_back (bytesOfText (text));
    }
}

void writeImpulseResponses (const juce::File& root, std::vector<juce::MemoryBlock>& responses)
{
    const auto folder = folderFor (root, "impulse_response");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const struct
    {
        const char* name;
        juce::AudioFormat* format;
        int channels, length, bits, quality;
        double rate;
    } files[] = {
        { "mono16.wav", &wav, 1, 300, 16, 0, 48000.0 },
        { "stereo24.wav", &wav, 2, 500, 24, 0, 44100.0 },
        { "float32.wav", &wav, 1, 200, 32, 0, 96000.0 },
        { "mono24.aiff", &aiff, 1, 300, 24, 0, 48000.0 },
        { "stereo16.flac", &flac, 2, 400, 16, 0, 48000.0 },
        { "mono.ogg", &ogg, 1, 2000, 16, 5, 48000.0 },
    };

    for (const auto& file : files)
    {
        const auto bytes = encode (*file.format, response (file.channels, file.length), file.rate, file.bits, file.quality);
        write (folder, file.name, bytes);
        responses.push_back (bytes);
    }
}

juce::ValueTree pluginStateWithAssets (const std::vector<juce::MemoryBlock>& models,
                                       const std::vector<juce::MemoryBlock>& responses)
{
    // The state a fresh processor saves, with model and response nodes as a project holds them.
    PluginProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto state = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));

    juce::ValueTree amp ("extdsp_NeuralAmpLoader");
    amp.setProperty ("data", juce::var (Karvo::Pelorin::EngineStateTree::writeEngineState (models.front(), "amp", false, -1.0)), nullptr);
    state.appendChild (amp, nullptr);

    juce::ValueTree cab ("CabImpulseLoader");
    cab.setProperty ("name", "room", nullptr);
    cab.setProperty ("path", "/tmp/room.wav", nullptr);
    cab.setProperty ("data", juce::var (responses.front()), nullptr);
    state.appendChild (cab, nullptr);

    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("selectedCategory", "amp", nullptr);
    browser.setProperty ("searchText", "plexi", nullptr);
    browser.setProperty ("currentNamFileName", "amp.nam", nullptr);
    browser.setProperty ("currentNamToneMetadataJson", R"({"id": 7, "title": "Plexi", "tags": ["crunch"]})", nullptr);
    browser.setProperty ("currentNamModelMetadataJson", R"({"loudness": -18.5, "gear_make": "Marshall"})", nullptr);
    state.appendChild (browser, nullptr);

    juce::ValueTree session ("PelorinPresetSession");
    session.setProperty ("loadedPresetFilePath", "/tmp/preset.pelorin", nullptr);
    session.setProperty ("loadedPresetWasModified", true, nullptr);
    state.appendChild (session, nullptr);
    return state;
}

void writePluginStates (const juce::File& root, const std::vector<juce::MemoryBlock>& models,
                        const std::vector<juce::MemoryBlock>& responses)
{
    const auto folder = folderFor (root, "plugin_state");
    const auto state = pluginStateWithAssets (models, responses);

    juce::MemoryBlock full, bare;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), full);
    juce::AudioProcessor::copyXmlToBinary (*juce::ValueTree ("PluginState").createXml(), bare);
    write (folder, "full.state", full);
    write (folder, "bare.state", bare);
}

void writeEngineStates (const juce::File& root, const std::vector<juce::MemoryBlock>& models)
{
    const auto folder = folderFor (root, "engine_state");
    namespace tree = Karvo::Pelorin::EngineStateTree;
    write (folder, "amp.tree", tree::writeEngineState (models.front(), "amp", false, -1.0));
    write (folder, "lite.tree", tree::writeEngineState (models.back(), "lite", true, 0.5));
}

void writeSettings (const juce::File& root)
{
    const auto folder = folderFor (root, "settings");
    write (folder, "every-section.json", std::string (R"({"appearance": {"mode": "dark"}, "editor": {"zoom": 1.25},
 "tuner": {"autoMute": true}, "browser": {"sort": "newest", "autoLoadFirstModelOnClick": false,
 "localRootDirectory": "/home/user/NAM"}, "postEq": {"resetOnPedalLoad": true, "resetOnAmpLoad": false},
 "updates": {"dismissedReleaseVersion": "1.2.0"}})"));
    write (folder, "empty-object.json", std::string ("{}"));
}

void writeBrowserRecords (const juce::File& root)
{
    const auto folder = folderFor (root, "browser_record");
    write (folder, "tone.json", std::string (R"({"id": 4242, "title": "Clean \u00e9 Twin", "user": {"username": "a"},
 "gear": "amp", "makes": ["Fender"], "models_count": 3, "downloads_count": 1234567, "created_at": "2024-05-01T10:00:00Z"})"));
    write (folder, "metadata.json", std::string (R"({"date": {"year": 2024, "month": 5, "day": 1}, "loudness": -18.25,
 "gain": 0.6, "gear_type": "amp", "training": {"data": {"latency": {"calibration": {"recommended": 2}}}}})"));
    write (folder, "container.json", std::string (R"({"architecture": "SlimmableContainer", "config": {"submodels": [{"max_value": 1.0}]}})"));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    root.createDirectory();

    std::vector<juce::MemoryBlock> models, responses;
    writeModels (root, models);
    writeImpulseResponses (root, responses);
    writePluginStates (root, models, responses);
    writeEngineStates (root, models);
    writeSettings (root);
    writeBrowserRecords (root);
    return 0;
}
