/*
 * Builds small "PluginState" trees, hands them to the filter functions and compares the "type/tag"
 * list of the children left with the one expected. One table of cases feeds two tests: the first
 * filters the trees as built, the second after a trip through XML or the binary stream, with the
 * same expected lists. The tests after these call the filter's helpers one at a time. The
 * functions edit the tree they are given, so a case supplies a builder and not a finished tree.
 */
#include "presets/PresetStateFilter.h"

#include "presets/EmbeddedAssetData.h"
#include "PresetStateTrees.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace Karvo::Pelorin;
using namespace presetstest;
using Summary = std::vector<std::string>;

// The amp slot has one loader type here, while pedal and cab have two, a model and an impulse
// response, of which one node survives. The expected lists spell these strings out, so a changed
// constant shows up as a failed case.
constexpr const char* amp = "extdsp_NeuralAmpLoader";
constexpr const char* pedal = "extdsp_PedalNeuralAmpLoader";
constexpr const char* cab = "extdsp_CabNeuralAmpLoader";
constexpr const char* pedalIr = "PedalImpulseLoader";
constexpr const char* cabIr = "CabImpulseLoader";

// The name "x" has no extension, so the format alone can decide between model and response. The
// format goes in unescaped: a quote inside it would break the JSON and turn the case into one of
// the file name fallback.
juce::String modelJson (const char* format)
{
    return juce::String ("{\"category\": \"pedal\", \"format\": \"") + format + "\", \"name\": \"x\"}";
}

// A pedal slot holding both an embedded model and an embedded response, decided by the
// given browser record.
juce::ValueTree pedalWithBoth (juce::ValueTree record)
{
    // The record comes last, so the expected lists end with "Tone3000Browser". Both loader nodes
    // embed data, which leaves the choice to the record.
    return pluginState ({ embeddedModel (pedal, "m"), embeddedImpulse (pedalIr, "i"), record });
}

// A row of the table. The state is made by a function because copies of a ValueTree share one
// tree: a stored state would reach the second test already filtered.
struct FilterCase
{
    const char* name;
    std::function<juce::ValueTree()> makeState;
    // What is left, in child order. An empty list means that all children were removed.
    Summary expected;
};

// A loader node needs embedded data to stay and, once the state has a browser node, a record for
// its slot as well. Cases without a browser node therefore test the embedded data alone.
const FilterCase filterCases[] = {
    // Amp slot: one embedded node survives, the first that embeds.
    { "amp keeps the embedded node after a file-only one",
      [] { return pluginState ({ fileOnlyModel (amp, "a"), embeddedModel (amp, "b") }); },
      { "extdsp_NeuralAmpLoader/b" } },
    { "amp keeps the first of two embedded nodes",
      [] { return pluginState ({ embeddedModel (amp, "a"), embeddedModel (amp, "b") }); },
      { "extdsp_NeuralAmpLoader/a" } },
    { "amp node whose Model has empty data is removed",
      [] { return pluginState ({ fileOnlyModel (amp, "a") }); },
      {} },
    { "amp node without a Model child is removed",
      [] { return pluginState ({ node (amp, "a", streamOf (juce::ValueTree ("NeuralAmpLoaderState"))) }); },
      {} },
    { "amp node whose Model data is text is removed",
      [] { return pluginState ({ node (amp, "a", slotStateWithModel ("NAM model")) }); },
      {} },
    { "amp node whose data is text is removed",
      [] { return pluginState ({ node (amp, "a", "not binary") }); },
      {} },
    { "amp node whose data is not a value-tree stream is removed",
      [] { return pluginState ({ node (amp, "a", bytes ("\x01\x02garbage")) }); },
      {} },
    { "amp stream followed by other bytes still counts",
      [] {
          auto data = slotStateWithModel (bytes ("NAM model"));
          // Eight bytes, the letters without the closing null. Reading the stream stops at the end
          // of the tree, so "Model" is still found in front of them; a check that the whole block
          // was consumed would drop this node.
          data.append ("trailing", 8);
          return pluginState ({ node (amp, "a", data) });
      },
      { "extdsp_NeuralAmpLoader/a" } },

    // Pedal and cab: model against impulse response.
    { "record format 'IR ' keeps the pedal response",
      [] { return pedalWithBoth (browser ({ { "currentPedalModelMetadataJson", modelJson ("IR ") } })); },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "record format 'nam' keeps the pedal model",
      [] { return pedalWithBoth (browser ({ { "currentPedalModelMetadataJson", modelJson ("nam") } })); },
      { "extdsp_PedalNeuralAmpLoader/m", "Tone3000Browser" } },
    { "file name in capitals '.AIFF' keeps the response",
      [] { return pedalWithBoth (browser ({ { "currentPedalFileName", " Room.AIFF " } })); },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "file name '.flac' is no response: the model wins",
      [] { return pedalWithBoth (browser ({ { "currentPedalFileName", "Room.flac" } })); },
      { "extdsp_PedalNeuralAmpLoader/m", "Tone3000Browser" } },
    { "an unknown format falls back to the file name",
      [] { return pedalWithBoth (browser ({ { "currentPedalModelMetadataJson", modelJson ("zip") }, { "currentPedalFileName", "a.wav" } })); },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "metadata that is not JSON falls back to the file name",
      [] { return pedalWithBoth (browser ({ { "currentPedalModelMetadataJson", "{broken" }, { "currentPedalFileName", "a.aif" } })); },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "metadata nested too deep falls back to the file name",
      [] {
          // None of the 200000 brackets is closed, so the text is no valid JSON either way. A
          // parser that calls itself per bracket must give up early, or it runs out of stack
          // before "a.wav" can decide for the response.
          const auto deep = "{\"format\": " + juce::String::repeatedString ("[", 200000) + "}";
          return pedalWithBoth (browser ({ { "currentPedalModelMetadataJson", deep }, { "currentPedalFileName", "a.wav" } }));
      },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "another slot's record does not decide the pedal",
      [] { return pedalWithBoth (browser ({ { "currentPedalFileName", "a.nam" }, { "currentIrFileName", "a.wav" } })); },
      { "extdsp_PedalNeuralAmpLoader/m", "Tone3000Browser" } },
    { "a response alone stays although the record names a model",
      [] { return pluginState ({ embeddedImpulse (pedalIr, "i"), browser ({ { "currentPedalFileName", "a.nam" } }) }); },
      { "PedalImpulseLoader/i", "Tone3000Browser" } },
    { "cab response without browser node stays",
      [] { return pluginState ({ embeddedImpulse (cabIr, "i") }); },
      { "CabImpulseLoader/i" } },
    { "cab nodes that embed nothing are all removed",
      [] { return pluginState ({ fileOnlyModel (cab, "m"), node (cabIr, "i", juce::MemoryBlock()), node (cabIr, "j", juce::var()) }); },
      {} },
    { "of two cab responses the first embedded one stays",
      [] { return pluginState ({ node (cabIr, "empty", juce::MemoryBlock()), embeddedImpulse (cabIr, "a"), embeddedImpulse (cabIr, "b") }); },
      { "CabImpulseLoader/a" } },

    // The browser record of a slot.
    { "only the two lite flags: no record, pedal emptied",
      [] {
          // Both keys start with "currentPedal", like those of a real record, so a test of the
          // prefix alone would keep the model.
          return pluginState ({ embeddedModel (pedal, "m"),
                                browser ({ { "currentPedalDisplayNameSupportsLite", true }, { "currentPedalDisplayNameUsesLiteParameter", true } }) });
      },
      { "Tone3000Browser" } },
    { "an empty file name is no record",
      [] { return pluginState ({ embeddedModel (pedal, "m"), browser ({ { "currentPedalFileName", "" } }) }); },
      { "Tone3000Browser" } },
    { "a file name is a record",
      [] { return pluginState ({ embeddedModel (pedal, "m"), browser ({ { "currentPedalFileName", "Drive.nam" } }) }); },
      { "extdsp_PedalNeuralAmpLoader/m", "Tone3000Browser" } },
    { "an empty binary value is no record",
      [] { return pluginState ({ embeddedModel (amp, "a"), browser ({ { "currentNamArtworkImageData", juce::MemoryBlock() } }) }); },
      { "Tone3000Browser" } },
    { "a non-empty binary value is a record",
      [] { return pluginState ({ embeddedModel (amp, "a"), browser ({ { "currentNamArtworkImageData", bytes ("PNG") } }) }); },
      { "extdsp_NeuralAmpLoader/a", "Tone3000Browser" } },
    { "view keys are no record of any slot",
      [] {
          // The browser node is there but says nothing about amp or cab, so both slots are
          // emptied. With no browser node at all the same two nodes would stay.
          return pluginState ({ embeddedModel (amp, "a"), embeddedImpulse (cabIr, "c"),
                                browser ({ { "selectedSource", "recent" }, { "searchText", "fuzz" } }) });
      },
      { "Tone3000Browser" } },
    { "without a browser node no slot is cleared",
      [] { return pluginState ({ embeddedModel (amp, "a"), embeddedModel (pedal, "p"), embeddedImpulse (cabIr, "c") }); },
      { "extdsp_NeuralAmpLoader/a", "extdsp_PedalNeuralAmpLoader/p", "CabImpulseLoader/c" } },
    { "the first of two browser nodes is the record",
      [] {
          // The first node holds a search text and no amp record, so the amp node goes although
          // the second node names "Amp.nam". Both browser nodes stay in the tree.
          return pluginState ({ embeddedModel (amp, "a"), browser ({ { "searchText", "x" } }),
                                browser ({ { "currentNamFileName", "Amp.nam" } }) });
      },
      { "Tone3000Browser", "Tone3000Browser" } },

    // Everything else passes untouched, in order.
    { "other children keep their place",
      [] {
          // The amp node "a" is taken out from between two children that keep their order.
          // "KarvoTuner" stays too: dropping it is the work of removeSessionOnlyNodes, not of this
          // filter.
          return pluginState ({ juce::ValueTree ("Parameters"), fileOnlyModel (amp, "a"), juce::ValueTree ("KarvoTuner"),
                                embeddedModel (amp, "b"), browser ({ { "currentNamFileName", "Amp.nam" } }) });
      },
      { "Parameters", "KarvoTuner", "extdsp_NeuralAmpLoader/b", "Tone3000Browser" } },
};

TEST (PresetStateFilter, filterPresetLoaderNodesFollowsTheSlotRules)
{
    for (const auto& c : filterCases)
    {
        auto state = c.makeState();
        filterPresetLoaderNodes (state);
        // An expectation and not an assertion, so one failing row does not hide those after it;
        // the row's name tells which one it was.
        EXPECT_EQ (summary (state), c.expected) << c.name;
    }
}

// Attributes are text, so numbers and flags come back as strings, while "base64:" values are read
// back as binary data.
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}

// Value types survive this trip: a flag comes back as a flag and a memory block as a memory block.
juce::ValueTree throughBinary (const juce::ValueTree& tree)
{
    const auto data = streamOf (tree);
    return juce::ValueTree::readFromData (data.getData(), data.getSize());
}

// A host project stores the state as XML and a preset as a binary stream: the embedded
// data and the record must mean the same after either trip (XML turns the lite flags
// into the text "1" and keeps binary values as "base64:" attributes).
TEST (PresetStateFilter, givesTheSameResultAfterXmlAndBinaryRoundTrips)
{
    for (const auto& c : filterCases)
    {
        for (auto roundTrip : { throughXml, throughBinary })
        {
            // The trip gives a new tree, so the filter never touches the one the case built. The
            // expected list is shared with the direct test, so the outcome must not hang on
            // whether a flag is true or "1".
            auto state = roundTrip (c.makeState());
            filterPresetLoaderNodes (state);
            EXPECT_EQ (summary (state), c.expected) << c.name;
        }
    }
}

TEST (PresetStateFilter, damagedStatesDoNotCrash)
{
    // A tree without type or children must stay invalid and not be turned into an empty state.
    juce::ValueTree invalid;
    filterPresetLoaderNodes (invalid);
    EXPECT_FALSE (invalid.isValid());

    // Nodes of the right types with nothing inside, a browser node with wrong value types.
    auto state = pluginState ({ juce::ValueTree (amp), juce::ValueTree (pedalIr), juce::ValueTree (cab),
                                browser ({ { "currentPedalModelMetadataJson", 42 }, { "currentPedalFileName", 1.5 },
                                           { "currentIrFileName", bytes ("x.wav") } }) });
    // The three loader nodes have no "data" at all and are removed. The number, the fraction and
    // the bytes where text belongs must be read without harm, and the browser node stays.
    filterPresetLoaderNodes (state);
    EXPECT_EQ (summary (state), (Summary { "Tone3000Browser" }));
}

TEST (PresetStateFilter, keepFirstMatchingChildLeavesOtherTypesInPlace)
{
    auto parent = pluginState ({ node ("x", "1", {}), node ("a", "fails", {}), node ("y", "2", {}), node ("a", "passes", 1),
                                 node ("a", "passes too", 1), node ("z", "3", {}) });
    // "fails" has no data and goes, "passes" is the first match and keeps its place between "y"
    // and "z", and "passes too" goes although it matches as well.
    keepFirstMatchingChild (parent, "a", [] (const juce::ValueTree& child) { return child.hasProperty ("data"); });
    EXPECT_EQ (summary (parent), (Summary { "x/1", "y/2", "a/passes", "z/3" }));

    // Works on what the first call left. With no match the last "a" goes too; there is no fallback
    // to the first child of the type.
    keepFirstMatchingChild (parent, "a", [] (const juce::ValueTree&) { return false; });
    EXPECT_EQ (summary (parent), (Summary { "x/1", "y/2", "z/3" }));
}

TEST (PresetStateFilter, removeLoaderNodesWithoutBrowserRecordRemovesEveryGivenType)
{
    auto state = pluginState ({ embeddedModel (pedal, "m"), embeddedImpulse (pedalIr, "i"), embeddedModel (pedal, "n"), embeddedModel (amp, "a") });
    // Handed over as a pointer with its length, so the 2 in the calls below must follow any change
    // to this list.
    const juce::Identifier pedalTypes[] { pedal, pedalIr };

    // "currentPedalFileName" starts with the given prefix and is not empty, so the four nodes stay
    // and the next call can use the same state.
    removeLoaderNodesWithoutBrowserRecord (state, browser ({ { "currentPedalFileName", "a.nam" } }), "currentPedal", pedalTypes, 2);
    EXPECT_EQ (summary (state).size(), 4u);

    // Now the record belongs to the amp. Both models and the response of the pedal go; the amp
    // node stays because its type is not in the list.
    removeLoaderNodesWithoutBrowserRecord (state, browser ({ { "currentNamFileName", "a.nam" } }), "currentPedal", pedalTypes, 2);
    EXPECT_EQ (summary (state), (Summary { "extdsp_NeuralAmpLoader/a" }));
}

TEST (PresetStateFilter, copyBrowserAssetKeysCopiesSlotKeysOnly)
{
    const auto source = browser ({ { "currentNamFileName", "Amp.nam" }, { "currentIrToneId", "42" }, { "searchText", "fuzz" },
                                   { "currentPedalArtworkImageData", bytes ("PNG") } });
    auto destination = browser ({ { "viewMode", "list" }, { "currentNamFileName", "Old.nam" } });

    copyBrowserAssetKeys (source, destination);

    // "viewMode" was there before, "currentNamFileName" is overwritten in place, and the tone id
    // and the artwork are added: 1 + 1 + 2 = 4. A copied "searchText" would make it 5.
    EXPECT_EQ (destination.getNumProperties(), 4);
    EXPECT_EQ (destination["viewMode"].toString(), "list");
    EXPECT_EQ (destination["currentNamFileName"].toString(), "Amp.nam");
    EXPECT_EQ (destination["currentIrToneId"].toString(), "42");
    EXPECT_FALSE (destination.hasProperty ("searchText"));
    // Must hold before the next line, which follows the pointer.
    ASSERT_NE (destination["currentPedalArtworkImageData"].getBinaryData(), nullptr);
    EXPECT_EQ (*destination["currentPedalArtworkImageData"].getBinaryData(), bytes ("PNG"));

    juce::ValueTree invalid;
    copyBrowserAssetKeys (source, invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST (PresetStateFilter, removeSessionOnlyNodesRemovesEveryCopy)
{
    // Three nodes to remove stand side by side after "Parameters". A loop that counts up while it
    // removes would skip a neighbour.
    auto state = pluginState ({ juce::ValueTree ("KarvoTuner"), juce::ValueTree ("Parameters"), juce::ValueTree ("KarvoTuner"),
                                juce::ValueTree ("KarvoStandaloneTransport"), juce::ValueTree ("PelorinPresetSession"),
                                juce::ValueTree ("Tone3000Browser") });
    removeSessionOnlyNodes (state);
    EXPECT_EQ (summary (state), (Summary { "Parameters", "Tone3000Browser" }));
}

} // namespace
