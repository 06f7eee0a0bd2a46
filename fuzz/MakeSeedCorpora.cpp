// Writes the seed corpus of every fuzz target into <folder>/<target>/, made by our own
// generators: catalogue models of the test-model generator, impulse responses in every
// format JUCE's writers make, and the state trees, settings and records this plug-in
// writes. The same seeds start the libFuzzer campaigns (see README.md).

#include "LibraryFixture.h"

#include "library/LibraryFiles.h"
#include "library/LibraryIndexJson.h"
#include "library/LibraryLocation.h"
#include "library/RecentModelsJson.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"
#include "library/slots/SlotStateProperties.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetFileFormat.h"
#include "rig/EngineStateTree.h"
#include "service/BrowserStateKeys.h"
#include "service/SessionKeychain.h"

#include "models/Catalogue.h"
#include "tests/service/support/MemorySecretStore.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Starts a target's folder from nothing, so a seed that was renamed or dropped since the last run
// does not stay in the corpus. Call it once per target in a run and before the first write: a
// second call with the same name would delete the seeds just written there.
juce::File folderFor (const juce::File& root, const char* target)
{
    auto folder = root.getChildFile (target);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// An empty block leaves no file under that name, because replaceWithData deletes its target when
// it is given no bytes. The folder must exist already, which folderFor sees to.
void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
}

// The length comes from the string's size, so the file ends with the last character and holds no
// terminating zero.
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
    // The buffer's samples start out undefined; the two loops below set each of them, so no stray
    // memory reaches a seed.
    juce::AudioBuffer<float> buffer (channels, length);
    // The fixed start value gives the same samples on each run, so the seeds do not change from
    // one run to the next. One sequence runs on through the channels, which is what makes them
    // differ. The noise lies between -1 and 1 and fades with the index: at sample 300 the factor
    // is exp(-3), about 0.05.
    juce::Random random (17);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-0.01f * (float) i));

    return buffer;
}

// Encodes a signal into memory and returns the bytes of a whole audio file. The writer takes over
// the stream made for it, and that stream writes into the local block. The quality is an index
// into the format's own list of quality options, not a bit rate.
juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& signal, double rate, int bits, int quality = 0)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (block, false), rate, (unsigned int) signal.getNumChannels(), bits, {}, quality));

    // A format gives no writer for a rate, bit depth or channel count it cannot store. The block
    // then comes back empty.
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());

    // The writer must go before the block is returned: its destructor completes the file, such as
    // the lengths in a WAV header, and the stream it owns then trims the block to the bytes really
    // written.
    writer.reset();
    return block;
}

// Besides the seed files this fills the list that later writers embed in plug-in states, presets
// and engine states. They take its first and last element, so the order of the catalogue decides
// which models those are, and the list must not end up empty.
void writeModels (const juce::File& root, std::vector<juce::MemoryBlock>& models)
{
    const auto folder = folderFor (root, "model_file");
    const auto names = testmodels::catalogueNames();

    // Every third catalogue model keeps the corpus quick to run while covering each architecture.
    for (size_t i = 0; i < names.size(); i += 3)
    {
        // One dump serves both the .nam file and the list, so a model embedded in a state has the
        // same bytes as its seed in this folder.
        const auto text = testmodels::catalogueEntry (names[i]).model.dump();
        write (folder, juce::String (names[i]) + ".nam", text);
        models.push_back (bytesOfText (text));
    }
}

// Fills the second list that later writers draw on, in the order of the table below. The first row
// is the response that goes into the plug-in states and presets, so putting another row first
// changes those seeds too.
void writeImpulseResponses (const juce::File& root, std::vector<juce::MemoryBlock>& responses)
{
    const auto folder = folderFor (root, "impulse_response");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // The rows are filled by position: channels, length in samples, bits and quality come before
    // the rate. The format pointers refer to the local objects above, so the table cannot outlive
    // this function.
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
        // Each call of response starts its random sequence afresh, so adding or reordering rows
        // leaves the samples of the others as they were.
        const auto bytes = encode (*file.format, response (file.channels, file.length), file.rate, file.bits, file.quality);
        write (folder, file.name, bytes);
        responses.push_back (bytes);
    }
}

// Builds the tree that both the plug-in states and the presets are made from; each caller gets its
// own. Neither list may be empty, since front() is taken from both, and JUCE must be initialised
// first because a whole processor is created.
juce::ValueTree pluginStateWithAssets (const std::vector<juce::MemoryBlock>& models,
                                       const std::vector<juce::MemoryBlock>& responses)
{
    // The state a fresh processor saves, with model and response nodes as a project holds them.
    PluginProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The way back from the binary block to a tree goes through XML. The dereference relies on the
    // processor having saved in the form of copyXmlToBinary, as getXmlFromBinary returns null for
    // other data.
    auto state = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));

    juce::ValueTree amp ("extdsp_NeuralAmpLoader");
    amp.setProperty ("data", juce::var (Karvo::Pelorin::EngineStateTree::writeEngineState (models.front(), "amp", false, -1.0)), nullptr);
    state.appendChild (amp, nullptr);

    juce::ValueTree cab ("CabImpulseLoader");
    // The paths in this tree and in the session node below are plain text to this tool: it never
    // creates those files. The response itself travels in the data property.
    cab.setProperty ("name", "room", nullptr);
    cab.setProperty ("path", "/tmp/room.wav", nullptr);
    // The data is the complete encoded audio file, not samples. A var made from a MemoryBlock
    // stays binary in the tree; when the tree becomes XML, JUCE stores it as base64 text in an
    // attribute whose name starts with base64:, and turns it back into binary on reading.
    cab.setProperty ("data", juce::var (responses.front()), nullptr);
    state.appendChild (cab, nullptr);

    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("selectedCategory", "amp", nullptr);
    browser.setProperty ("searchText", "plexi", nullptr);
    browser.setProperty ("currentNamFileName", "amp.nam", nullptr);
    // The metadata is JSON held as text inside a property, so a reader has to parse it a second
    // time after the tree itself has been read.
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
    const auto state = pluginStateWithAssets (models, responses);

    juce::MemoryBlock full, bare, parameters;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), full);
    // The smallest state with the right root: no properties and no children.
    juce::AudioProcessor::copyXmlToBinary (*juce::ValueTree ("PluginState").createXml(), bare);
    // Here the Parameters node is itself the root instead of a child of PluginState. The
    // processor's saved state must contain such a child, because createXml on an invalid tree
    // returns null and the result is dereferenced.
    juce::AudioProcessor::copyXmlToBinary (*state.getChildWithName ("Parameters").createXml(), parameters);

    // The reader's own target, the whole restore into a processor, and its round trip.
    for (const auto* target : { "plugin_state", "processor_state", "processor_round_trip" })
    {
        // The same three blocks go to each of these targets, so a state added here has to be
        // written once and reaches them all.
        const auto folder = folderFor (root, target);
        write (folder, "full.state", full);
        write (folder, "bare.state", bare);
        write (folder, "parameters.state", parameters);
    }
}

// A text as UTF-16 with its byte-order mark, in either byte order.
juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    // The mark is U+FEFF, written by hand as two bytes: fe ff when the high byte comes first, ff
    // fe when the low byte does.
    out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
    out.writeByte ((char) (bigEndian ? 0xff : 0xfe));

    // The pointer leads into storage owned by the string, so it is good only while the text lives
    // unchanged. The loop stops at the zero unit and does not write it. The letter A, 0x0041,
    // becomes 00 41 in big-endian order and 41 00 otherwise; a character outside the basic plane
    // is two units, each ordered on its own.
    const auto* units = text.toUTF16().getAddress();
    for (size_t i = 0; units[i] != 0; ++i)
        bigEndian ? out.writeShortBigEndian ((short) units[i]) : out.writeShort ((short) units[i]);

    return out.getMemoryBlock();
}

void writePresets (const juce::File& root, const std::vector<juce::MemoryBlock>& models,
                   const std::vector<juce::MemoryBlock>& responses)
{
    namespace format = BrixPresetMenu::PresetFileFormat;
    const auto folder = folderFor (root, "preset_file");
    const auto extension = format::getPresetFileExtension();

    // The product's own presets: the plug-in state in the binary form the preset bar
    // writes, and the XML forms it reads too.
    auto state = pluginStateWithAssets (models, responses);
    // This preset goes through the product's own writer, which takes the file itself; the XML
    // forms below are written as plain text from the same tree.
    format::writePresetTree (folder.getChildFile ("binary" + extension), state);

    const auto xml = state.toXmlString();
    write (folder, "xml" + extension, xml.toStdString());
    // The three bytes in front are the UTF-8 byte-order mark.
    write (folder, "xml-bom" + extension, "\xef\xbb\xbf" + xml.toStdString());
    // Both UTF-16 files keep the XML declaration that toXmlString wrote, which names UTF-8. The
    // byte-order mark is what tells their real encoding.
    write (folder, "utf16le" + extension, utf16 (xml, false));
    write (folder, "utf16be" + extension, utf16 (xml, true));

    // juce::AudioProcessorValueTreeState's layout, as the tree and as its child, with one
    // parameter of the processor's and one it does not know.
    juce::ValueTree params ("PARAMS");
    // The first pair spells out its type so that the list's element type can be deduced; the pairs
    // after it may then be plain braces.
    for (const auto& [id, value] : { std::pair<const char*, double> { "in", 3.0 }, { "retired", 1.0 } })
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr).setProperty ("value", value, nullptr);
        params.appendChild (param, nullptr);
    }
    format::writePresetTree (folder.getChildFile ("params" + extension), params);
    juce::ValueTree withParams ("PluginState");
    // A tree node can have only one parent, so a copy goes below the new root and params stays a
    // root of its own. Unlike the file before it, this one is XML.
    withParams.appendChild (params.createCopy(), nullptr);
    write (folder, "params-child" + extension, withParams.toXmlString().toStdString());
}

// The browser tree of a state whose amp slot holds a service model with artwork and whose
// pedal slot holds a local pack (a folder beside the corpora, made here).
void writeBrowserStates (const juce::File& root)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    namespace records = tone3000::SlotStateProperties;
    const auto folder = folderFor (root, "browser_restore");

    // The pack lies next to the target's folder and not inside it, so its files do not become
    // seeds. As folderFor does not handle it, it has to be cleared here.
    const auto pack = root.getChildFile ("browser_restore-pack");
    pack.deleteRecursively();
    // create() also makes the missing parent folders, here the pack and its Crunch folder. The
    // files written after it rely on those folders.
    pack.getChildFile ("Crunch/a.nam").create();
    pack.getChildFile ("Crunch/a.nam").replaceWithText (R"({"architecture": "SlimmableContainer", "config": {"submodels": []}})");
    pack.getChildFile ("b.nam").replaceWithText ("{}");
    // Only a stub: the four letters that open a WAV header and nothing after them.
    pack.getChildFile ("room.wav").replaceWithText ("RIFF");

    juce::ValueTree browser ("Tone3000Browser");
    browser.setProperty ("selectedCategory", "amp", nullptr);
    browser.setProperty ("selectedSource", "favorites", nullptr);
    browser.setProperty ("searchText", "plexi", nullptr);
    browser.setProperty ("viewMode", "list", nullptr);
    browser.setProperty ("browserExpanded", false, nullptr);

    // The identifiers here belong together. Tone 4242 appears in the tone, in the model's toneId
    // and in the summary call below; model 77 appears in the file names as well. Change them in
    // step, or the records describe different assets.
    tone3000::LoadedAssetInfo info;
    info.hasTone = true;
    info.tone.id = 4242;
    info.tone.title = "Plexi";
    info.tone.gear = "amp";
    info.tone.format = "nam";
    info.tone.makes = { "Marshall" };
    info.tone.downloadsCount = 1234;
    info.hasModel = true;
    info.model.id = 77;
    info.model.toneId = 4242;
    info.model.name = "Plexi A2";
    info.model.format = "nam";
    info.model.gear = "amp";
    info.model.architectureVersion = "2";
    info.model.collection = tone3000::ModelCollection::favorites;
    // The functions in records write into the browser tree under the property names passed to
    // them. These two names are the ones pluginStateWithAssets sets by hand.
    records::toneAndModelToJson (browser, info, "currentNamToneMetadataJson", "currentNamModelMetadataJson");

    tone3000::LoadedAssetSummary summary;
    summary.displayName = "Plexi A2";
    summary.fileName = "model-77-Plexi_A2.nam";
    summary.hasCategory = true;
    records::writeSlotSummaryProperties (browser, summary, {}, 4242, "currentNam");
    browser.setProperty ("currentNamRelativePath", "Amps/model-77-Plexi_A2.nam", nullptr);
    // This tool creates no file at this path; the slot's artwork and metadata are held in the tree
    // itself.
    browser.setProperty ("currentNamAbsolutePath", "/nowhere/model-77-Plexi_A2.nam", nullptr);

    // The image is cleared to black and only four pixels square, which keeps the PNG, and with it
    // the three seeds that embed it, small.
    juce::Image artwork (juce::Image::RGB, 4, 4, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (artwork, png);
    browser.setProperty ("currentNamArtworkImageData", juce::var (png.getMemoryBlock()), nullptr);

    tone3000::LoadedPack local;
    local.local = true;
    // The full path of this run's output folder goes into the seeds. If the corpora are moved
    // afterwards, the seeds still point at the old place, so they have to be made again there.
    local.directory = pack.getFullPathName();
    local.selectedRelativePath = "Crunch/a.nam";
    records::writeLocalPackLocation (browser, local, "currentPedalLocalPackDirectory", "currentPedalLocalPackSelectedRelativePath");

    juce::ValueTree state ("PluginState");
    // One browser tree gives three seeds: below a PluginState root as XML, alone as XML, and below
    // that root in the processor's binary form.
    state.appendChild (browser.createCopy(), nullptr);
    write (folder, "plugin-state.xml", state.toXmlString().toStdString());
    write (folder, "browser-tree.xml", browser.toXmlString().toStdString());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    write (folder, "plugin-state.state", block);
}

// Index entries of every kind for the fixture's files (LibraryFixture.h), a favourite
// known only by its tone, and a hand-placed file.
void writeLibraryIndexes (const juce::File& root)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    const auto folder = folderFor (root, "library_index");
    juce::Array<juce::var> entries;
    // Starts at 5 so that the ids match the numbers in the fixture's file names, which run from
    // model-5 to model-8 in table order. A row put in anywhere but at the end needs its name to
    // fit.
    std::int64_t id = 5;

    for (const auto& file : fuzzlibrary::fixtureFiles)
    {
        tone3000::LibraryAsset asset;
        asset.category = file.category;
        // The tone id has to be set before the next line raises the counter. The first file gets
        // tone 4205 and model 5, the fourth tone 4208 and model 8.
        asset.toneId = 4200 + id;
        asset.modelId = id++;
        asset.sourceUrl = "https://files.example/" + juce::String (asset.modelId);
        // The path comes from the same function that places the fixture's files, so entry and file
        // cannot drift apart.
        asset.path = fuzzlibrary::relativePathOf (file);
        asset.displayName = asset.toneTitle = file.name;
        asset.makes = { "Fender" };
        asset.tags = { "clean" };
        asset.format = file.format;
        asset.gear = file.gear;
        asset.architecture = "2";
        asset.sourceType = "tone3000";
        asset.imageCachePath = "Images/4205.png";
        asset.collection = tone3000::ModelCollection::favorites;
        asset.createdAtMilliseconds = asset.updatedAtMilliseconds = 1700000000000;
        entries.add (tone3000::LibraryIndexJson::toJson (asset));
    }

    tone3000::LibraryAsset favorite;
    // This is the largest signed 64-bit value. A double cannot hold it exactly, so a path through
    // floating point would not bring the same id back. No model id or path is set for this entry.
    favorite.toneId = 9223372036854775807; // past 18 digits: written as text
    favorite.metadataOnly = true;
    favorite.sourceType = "tone3000";
    favorite.gear = "amp";
    favorite.format = "nam";
    favorite.toneTitle = "Only a favourite";
    entries.add (tone3000::LibraryIndexJson::toJson (favorite));

    tone3000::LibraryAsset manual;
    manual.modelId = -12;
    manual.toneId = -12;
    // The same file as the first entry's, so the index holds two entries, with different ids and
    // collections, for one path.
    manual.path = fuzzlibrary::relativePathOf (fuzzlibrary::fixtureFiles[0]);
    manual.format = "nam";
    manual.sourceType = "manual";
    manual.collection = tone3000::ModelCollection::manual;
    entries.add (tone3000::LibraryIndexJson::toJson (manual));

    tone3000::LibraryFiles::writeJson (folder.getChildFile ("index.json"), tone3000::LibraryIndexJson::indexRoot (entries));
    tone3000::LibraryFiles::writeJson (folder.getChildFile ("empty.json"), tone3000::LibraryIndexJson::indexRoot ({}));

    // The text reader and writer on their own, with the same indexes and the other forms a
    // file read as text may take.
    const auto textFolder = folderFor (root, "library_index_text");
    // Both files must have been written above before they can be copied.
    for (const auto* name : { "index.json", "empty.json" })
        folder.getChildFile (name).copyFileTo (textFolder.getChildFile (name));
    // The file is decoded to text once and then encoded anew for each variant, so all of them
    // carry the same index and differ only in their bytes.
    const auto text = folder.getChildFile ("index.json").loadFileAsString();
    write (textFolder, "index-bom.json", "\xef\xbb\xbf" + text.toStdString());
    write (textFolder, "index-utf16le.json", utf16 (text, false));
    write (textFolder, "index-utf16be.json", utf16 (text, true));
}

void writeRecentModels (const juce::File& root)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    const auto folder = folderFor (root, "recent_models");
    std::vector<tone3000::RecentPack> packs;

    for (std::int64_t toneId : { 42, 43 })
    {
        tone3000::RecentPack pack;
        pack.tone.id = toneId;
        pack.tone.title = "Twin";
        pack.tone.gear = "amp";
        pack.tone.format = "nam";
        pack.tone.makes = { "Fender" };
        // Adding the tone id gives each pack its own time: the pack of tone 43 is one millisecond
        // newer than that of tone 42 and stands after it in the list.
        pack.updatedAtMilliseconds = 1700000000000 + toneId;

        tone3000::Model model;
        // Gives models 420 and 430, so no model id is shared between the packs.
        model.id = toneId * 10;
        model.toneId = toneId;
        model.name = "Twin A2";
        model.gear = "amp";
        model.format = "nam";
        model.architectureVersion = "2";
        model.collection = tone3000::ModelCollection::favorites;
        pack.models.add (model);
        packs.push_back (pack);
    }

    tone3000::LibraryFiles::writeJson (folder.getChildFile ("two-packs.json"), tone3000::RecentModelsJson::toJson (packs));
    tone3000::LibraryFiles::writeJson (folder.getChildFile ("none.json"), tone3000::RecentModelsJson::toJson ({}));
}

// A manifest as a store writes it, naming the session folder the target lays out.
void writeTempSessionManifests (const juce::File& root)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    const auto folder = folderFor (root, "temp_session");
    // The store's own root below this process's private home: the home takes the lock file
    // of that root with it at exit, where one of a root of our own would stay behind in the
    // system's shared folder after every build.
    const auto scratch = tone3000::StoragePaths::tempRootDirectory();
    // Cleared before the store opens, so the manifest holds only what is registered below.
    scratch.deleteRecursively();
    juce::String manifest;

    {
        tone3000::TempSessionStore store (scratch);
        const auto download = store.downloadsDirectory().getChildFile ("model-5-Twin.nam");
        download.create();
        store.registerFile (download);
        // A new session id would make the seed differ from run to run, so each occurrence in the
        // text, paths included, is replaced by a fixed one of 32 hex digits. The text is read
        // inside this block because both the folder and the id are asked of the living store.
        manifest = store.getRoot().getChildFile ("manifest.json").loadFileAsString().replace (store.getSessionId(),
                                                                                             "0123456789abcdef0123456789abcdef");
    }

    // The store has been destroyed at the end of the block above, so its folder is not deleted
    // while it is still in use.
    scratch.deleteRecursively();
    write (folder, "one-instance.json", manifest.toStdString());
    write (folder, "default.json", juce::JSON::toString (tone3000::TempSessionStore::defaultManifest(), true).toStdString());
}

// Replies of the service and the broker, in the forms its API documents, and the values
// of the headers a reply may carry.
void writeServiceReplies (const juce::File& root)
{
    const auto folder = folderFor (root, "service_reply");
    // Builds a JSON object whose members keep the order of the list. The unique_ptr owns the
    // object while it is filled; release() then hands it to the var, which counts references to
    // it. Copies of such a var share one object, so tone can stand in several replies as long as
    // nobody changes it.
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto created = std::make_unique<juce::DynamicObject>();
        for (const auto& [key, value] : members)
            created->setProperty (key, value);
        return juce::var (created.release());
    };
    const auto text = [] (const juce::var& value) { return juce::JSON::toString (value, true).toStdString(); };

    const auto tone = object ({ { "id", 4242 }, { "title", "Plexi" }, { "gear", "amp" }, { "format", "nam" },
                                { "downloads_count", 1234 }, { "models_count", 3 }, { "favorited", true },
                                { "user", object ({ { "username", "someone" }, { "avatar_url", "https://images.example/a.png" } }) },
                                { "images", juce::Array<juce::var> { "https://images.example/t.png" } },
                                { "makes", juce::Array<juce::var> { object ({ { "name", "Marshall" } }) } } });
    const auto pedal = object ({ { "id", 7 }, { "title", "Room" }, { "gear", "pedal" }, { "format", "ir" } });
    // The data member is an array here but a single object in the next file, so the two cover both
    // shapes of the wrapper.
    write (folder, "page.json", text (object ({ { "page", 1 }, { "total_pages", 3 }, { "data", juce::Array<juce::var> { tone, pedal } } })));
    write (folder, "tone.json", text (object ({ { "data", tone } })));

    const auto model = object ({ { "id", 77 }, { "tone_id", 4242 }, { "name", "Plexi A2" }, { "model_url", "https://files.example/77" },
                                 { "gear", "amp" }, { "format", "nam" }, { "architecture", "2" }, { "size", "standard" } });
    // Leaves out the tone id, address, gear and format that the model before it carries, and adds
    // a max_value.
    const auto lite = object ({ { "id", 78 }, { "name", "Plexi lite" }, { "architecture", "slimmable" }, { "max_value", 0.5 } });
    write (folder, "models.json", text (object ({ { "data", juce::Array<juce::var> { model, lite } } })));

    write (folder, "token.json", text (object ({ { "access_token", "a" }, { "refresh_token", "r" }, { "expires_in", 3600 } })));
    // The token's fields lie one level deeper than in the previous file, the refresh token is
    // absent and the lifetime is not a whole number.
    write (folder, "token-data.json", text (object ({ { "data", object ({ { "access_token", "a" }, { "expires_in", 60.5 } }) } })));
    write (folder, "user.json", text (object ({ { "id", 12 }, { "username", "someone" }, { "avatar_url", "https://images.example/a.png" } })));
    // The tone id is text here, while the other replies hold it as a number.
    write (folder, "poll.json", text (object ({ { "data", object ({ { "code", "c0de" }, { "state", "s" }, { "tone_id", "4242" } }) } })));
    write (folder, "poll-canceled.json", text (object ({ { "status", "canceled" } })));
    write (folder, "error.json", text (object ({ { "error", "download_too_large" } })));

    // These four hold a bare header value without a line break. After the plain count of seconds
    // come the three date forms HTTP knows, all for the same moment; the last names no time zone.
    write (folder, "retry-seconds.txt", std::string ("120"));
    write (folder, "retry-imf-date.txt", std::string ("Wed, 21 Oct 2015 07:28:00 GMT"));
    write (folder, "retry-rfc850-date.txt", std::string ("Wednesday, 21-Oct-15 07:28:00 GMT"));
    write (folder, "retry-asctime-date.txt", std::string ("Wed Oct 21 07:28:00 2015"));
}

// A page of tones as the service's list replies hold them, written by JUCE's formatter.
std::string tonePage (int count, bool compact)
{
    // Tones are numbered from 1 and every third is a pedal with an impulse response: of three
    // tones, only number 3. A count of zero gives an empty array.
    juce::Array<juce::var> tones;
    for (int id = 1; id <= count; ++id)
    {
        auto tone = std::make_unique<juce::DynamicObject>();
        tone->setProperty ("id", id);
        // Brackets, a comma and quotes inside the title, the quotes escaped in the JSON, mean that
        // the end of an array or object cannot be found by looking for those characters alone.
        tone->setProperty ("title", "Tone [" + juce::String (id) + "], \"quoted\"");
        tone->setProperty ("gear", id % 3 == 0 ? "pedal" : "amp");
        tone->setProperty ("format", id % 3 == 0 ? "ir" : "nam");
        tone->setProperty ("tags", juce::Array<juce::var> { "crunch", "plexi" });
        tones.add (juce::var (tone.release()));
    }
    auto page = std::make_unique<juce::DynamicObject>();
    page->setProperty ("page", 1);
    page->setProperty ("data", tones);
    // Set after data on purpose of position: properties are written in the order they were set, so
    // the reply goes on after the array has closed.
    page->setProperty ("total_pages", 4);
    return juce::JSON::toString (juce::var (page.release()), compact).toStdString();
}

// Scripts of the exchange's transport (FuzzHttpExchange.cpp says their lines): the replies
// the service, the broker and the file hosts send, as libcurl hands them on, and the
// hostile ones the client tests' stand-in sends.
void writeExchangeScripts (const juce::File& root)
{
    const auto folder = folderFor (root, "http_exchange");
    const auto page = tonePage (3, false);
    // Composes one reply: the status line of the script, an HTTP status line, the header fields
    // and the empty line that ends them. Each field passed in must end in a line break. A status
    // of 302 with one Location field gives =302, HTTP/1.1 302 Status, the field and an empty line.
    const auto reply = [] (int status, const std::string& fields)
    {
        return "=" + std::to_string (status) + "\nHTTP/1.1 " + std::to_string (status) + " Status\n" + fields + "\n";
    };
    // Announces the body's size in bytes, so the text "model bytes" gives ~11.
    const auto sized = [] (const std::string& body) { return "~" + std::to_string (body.size()) + "\n"; };

    write (folder, "page.txt", sized (page) + reply (200, "Content-Type: application/json\nContent-Length: " + std::to_string (page.size()) + "\n") + ">" + page);
    // The body comes in two pieces of 6 and 5 bytes, which together make the 11 that both the size
    // line and the Content-Length field state. Change the text and both numbers must still agree.
    write (folder, "download.txt", "@d\n" + sized ("model bytes") + reply (200, "Content-Length: 11\n") + ">model \n>bytes");
    write (folder, "download-bounded.txt", "@ds\n~-1\n" + reply (200, "") + ">" + std::string (50, 'a') + "\n>" + std::string (50, 'b'));
    // Replies are used up in order, so a redirect is written as two of them: the one that sends
    // the client on, then the one for the next address.
    write (folder, "redirect-same-origin.txt", reply (302, "Location: /api/v1/tones/there\n") + reply (200, "X-Final: yes\n") + ">arrived");
    write (folder, "redirect-post-away.txt", "@p\n" + reply (307, "Location: https://other.example.test/api/v1/oauth/token\n") + reply (200, "") + ">{\"access_token\": \"theirs\"}");
    write (folder, "redirect-refused-hop.txt", reply (302, "Location: http://api.example.test/plain\n") + "!2");
    write (folder, "rate-limited.txt", reply (429, "Retry-After: 120\nX-Pelorin-Error: rate_limited\n") + ">{\"error\": \"rate_limited\"}");
    write (folder, "encoded.txt", "@d\n" + reply (200, "Content-Encoding: gzip\n") + ">\x1f\x8b\x08\x00compressed");
    write (folder, "trailer.txt", reply (200, "Transfer-Encoding: chunked\n") + ">the body\nHTTP/1.1 200 OK\nX-After: 1\n");
    write (folder, "interim.txt", reply (100, "") + reply (200, "X-Final: yes\n") + ">body");
    // Both sizes promise 1000 bytes, but the body has only 9.
    write (folder, "cut-short.txt", "~1000\n" + reply (200, "Content-Length: 1000\n") + ">only this\n!3");
    write (folder, "timed-out.txt", reply (200, "") + ">part\n!1");
    write (folder, "header-line-break.txt", std::string ("@xBearer a\rX-Injected: yes\n") + reply (200, "") + ">sent");
}

// List replies (FuzzListReplyCut.cpp): the page size to keep, then the reply, as our
// formatter writes pages and as the cut's own tests hold them.
void writeListReplies (const juce::File& root)
{
    const auto folder = folderFor (root, "list_reply_cut");
    // Puts the page size in front of the reply as a single byte, raised by 2: a size of 25 becomes
    // 27 and a size of 0 becomes 2. With a signed char the largest size that fits is 125.
    const auto withSize = [] (int keep, const std::string& text) { return std::string (1, (char) (keep + 2)) + text; };

    // In each of these files the reply holds more entries than the size to keep, here 40 against
    // 25, so there is something to cut.
    write (folder, "search-page.json", withSize (25, tonePage (40, false)));
    write (folder, "user-page-compact.json", withSize (30, tonePage (40, true)));
    write (folder, "models-page.json", withSize (100, tonePage (120, true)));
    write (folder, "keep-none.json", withSize (0, tonePage (3, true)));
    // Four strings against a size of 3. They hold commas, brackets and an escaped quote, and the
    // third uses single quotes, which standard JSON does not allow. A second array follows after
    // data.
    write (folder, "strings-and-quotes.json", withSize (3, R"({"data": ["x,]", "y\",[", 'z,]', "w"], "o": {"x": [7, 8, 9]}})"));
}

// The session item as the keychain saves it, a session with only a refresh token, and the
// bare refresh token an older version stored.
void writeKeychainItems (const juce::File& root)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    const auto folder = folderFor (root, "keychain_item");
    // Shared between this function and the store below: what the keychain code saves through the
    // store can be read back here.
    const auto items = std::make_shared<servicetest::MemorySecretItems>();
    // Must come before the first save, so that the made-up sessions go into memory and not into
    // the user's own keychain.
    tone3000::SessionKeychain::setStoreForTesting (std::make_unique<servicetest::MemorySecretStore> (items));

    tone3000::SessionKeychain::save ({ "access-0123", "refresh-4567", 1700000000000 });
    // Read straight after its save, before the next save puts another session into the same store.
    write (folder, "session.json", items->onlyText().toStdString());
    tone3000::SessionKeychain::save ({ {}, "refresh-4567", 0 });
    write (folder, "refresh-only.json", items->onlyText().toStdString());
    write (folder, "bare-refresh-token.txt", std::string ("refresh-4567"));

    tone3000::SessionKeychain::setStoreForTesting (nullptr);
}

// The library location setting as the repair writes it: naming a folder that exists, one
// inside a temporary location and one that does not exist.
void writeLibraryLocations (const juce::File& root)
{
    const auto folder = folderFor (root, "library_location");
    // Each seed comes from the repair code itself, run on a location made for it, with the seed as
    // the file that takes the setting. The paths are absolute Unix paths, so which of them exist
    // depends on the machine.
    for (const auto& [name, path] : { std::pair<const char*, const char*> { "existing.json", "/usr/share" },
                                      { "temporary.json", "/tmp/Library" },
                                      { "missing.json", "/nowhere/Library" } })
        Karvo::Pelorin::Tone3000::LibraryLocation { juce::File (path), true }.repairSettingIfNeeded (folder.getChildFile (name));
}

// What the desktop's settings tool prints for each colour scheme it knows.
void writeAppearanceOutputs (const juce::File& root)
{
    const auto folder = folderFor (root, "appearance_output");
    // The quotes and the line break belong to the output, so the first file holds 'prefer-dark' in
    // single quotes and a newline.
    for (const auto* scheme : { "prefer-dark", "default", "prefer-light" })
        write (folder, juce::String (scheme) + ".txt", std::string ("'") + scheme + "'\n");
}

// The models must not be empty. The first state is made with the same arguments as the one inside
// the plug-in states; the second takes the last model, which is the same one if the list holds
// only one.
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
    // Written by hand and not by the settings code, so a new section or key has to be added here
    // too. The line breaks inside the raw string become part of the file.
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

    // Declared before anything that needs JUCE's message system, such as the processors made
    // below, and so destroyed after it. The variable has the namespace's name, but a name in front
    // of :: is never looked up as a variable, so juce::File still works.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory; an absolute one is used as it
    // stands.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    // The root itself is not emptied. Only the folders the writers name are cleared, so other
    // content stays.
    root.createDirectory();

    // The next two calls fill these lists and must run first, because the plug-in states, engine
    // states and presets read from them. The other writers do not depend on one another.
    std::vector<juce::MemoryBlock> models, responses;
    writeModels (root, models);
    writeImpulseResponses (root, responses);
    writePluginStates (root, models, responses);
    writeEngineStates (root, models);
    writeSettings (root);
    writeBrowserRecords (root);
    writePresets (root, models, responses);
    writeBrowserStates (root);
    writeLibraryIndexes (root);
    writeRecentModels (root);
    writeTempSessionManifests (root);
    writeServiceReplies (root);
    writeExchangeScripts (root);
    writeListReplies (root);
    writeKeychainItems (root);
    writeLibraryLocations (root);
    writeAppearanceOutputs (root);
    return 0;
}
