/*
 * Exercises a holder that keeps a filtered copy of a browser's ValueTree between the controller
 * and the saved plug-in state. Trees enter through store or restoreFrom and leave through appendTo
 * or copyTree. The helpers build input trees and read the held one back by appending it to a
 * scratch parent, so most checks see what a saved state would contain. Together the cases pin
 * which property names survive and in which order, when old content is forgotten, that callers
 * share no data with the holder, and that XML and binary forms restore the same content.
 */
#include "service/BrowserSessionState.h"
#include "service/BrowserStateKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Karvo::Pelorin::Tone3000::BrowserSessionState;
namespace Keys = Karvo::Pelorin::Tone3000::BrowserStateKeys;
using Names = std::vector<std::string>;

// Properties are set in the order given, and ValueTree keeps that order, which the comparisons of
// name lists below depend on. The null argument means no undo manager.
juce::ValueTree tree (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree t (type);
    for (auto& [name, value] : properties)
        t.setProperty (name, value, nullptr);
    return t;
}

juce::ValueTree browser (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    return tree ("Tone3000Browser", properties);
}

// Names come in property order, so comparing two lists checks order as well as content. An invalid
// tree has no properties and yields an empty list.
Names propertyNames (const juce::ValueTree& t)
{
    Names names;
    for (int i = 0; i < t.getNumProperties(); ++i)
        names.push_back (t.getPropertyName (i).toString().toStdString());
    return names;
}

// What the holder would write into the next plug-in state.
juce::ValueTree heldTree (BrowserSessionState& holder)
{
    juce::ValueTree state ("PluginState");
    holder.appendTo (state);
    // An invalid result stands for "nothing held". The returned ValueTree is a counted reference
    // to the child, so it stays usable after the local parent is gone.
    return state.getNumChildren() == 0 ? juce::ValueTree() : state.getChild (0);
}

juce::MemoryBlock artworkBytes()
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < 256; ++i)
    {
        const auto byte = static_cast<char> (i); // every byte value once, NUL included
        bytes.append (&byte, 1);
    }
    return bytes;
}

// A tree as the controller writes it, with an empty pedal slot, an amp from the
// library and a cab with embedded artwork.
juce::ValueTree fullBrowserTree()
{
    // Several values are hard on text formats: outer spaces, line breaks and quotes inside the
    // JSON, a negative id held as a string, and flags that are false rather than absent. Each
    // property here has a name the holder keeps, so tests can compare whole property counts.
    return browser ({ { "selectedCategory", "amp" },
                      { "selectedSource", "favorites" },
                      { "searchText", "  plexi  " },
                      { "viewMode", "list" },
                      { "browserExpanded", false },
                      { "currentPedalDisplayNameSupportsLite", false },
                      { "currentPedalDisplayNameUsesLiteParameter", false },
                      { "currentNamRelativePath", "Amps/Plexi.nam" },
                      { "currentNamAbsolutePath", "/library/Favorites/Amps/Plexi.nam" },
                      { "currentNamDisplayName", "Plexi" },
                      { "currentNamToneId", "-45" },
                      { "currentNamModelMetadataJson", "{\n  \"id\": \"42\",\n  \"format\": \"nam\"\n}" },
                      { "currentNamDisplayNameSupportsLite", true },
                      { "currentIrFileName", "Cab 4x12.wav" },
                      { "currentIrArtworkImageData", artworkBytes() } });
}

TEST (BrowserSessionState, startsEmpty)
{
    BrowserSessionState holder;
    EXPECT_FALSE (heldTree (holder).isValid());
    EXPECT_FALSE (holder.copyTree().isValid());
}

TEST (BrowserSessionState, storeKeepsViewAndSlotKeysOnly)
{
    struct Case
    {
        const char* why;
        juce::ValueTree input;
        Names kept; // empty: the holder holds nothing
    };

    // Name matching is exact. "CurrentNamFileName" and "searchtext" fail on letter case, "viewMode
    // " on its trailing space, and "current" is only the beginning of the slot prefixes. A bare
    // prefix such as "currentIr" is enough to be kept.
    const Case cases[] = {
        { "unknown key dropped", browser ({ { "currentNamRelativePath", "a.nam" }, { "version", 2 } }), { "currentNamRelativePath" } },
        { "five view keys kept in order",
          browser ({ { "browserExpanded", true }, { "viewMode", "grid" }, { "searchText", "" }, { "selectedSource", "browse" }, { "selectedCategory", "all" } }),
          { "browserExpanded", "viewMode", "searchText", "selectedSource", "selectedCategory" } },
        { "any continuation of a slot prefix kept",
          browser ({ { "currentIr", "bare" }, { "currentIrSomethingNew", 1 }, { "currentPedalDisplayNameSupportsLite", true },
                     { "currentPedalDisplayNameUsesLiteParameter", false } }),
          { "currentIr", "currentIrSomethingNew", "currentPedalDisplayNameSupportsLite", "currentPedalDisplayNameUsesLiteParameter" } },
        { "names compare with letter case", browser ({ { "CurrentNamFileName", "a" }, { "searchtext", "b" }, { "viewMode ", "c" }, { "currentNam", "d" } }),
          { "currentNam" } },
        { "only unknown keys hold nothing", browser ({ { "version", 2 }, { "current", "x" } }), {} },
        { "no properties hold nothing", browser ({}), {} },
        { "another type holds nothing", tree ("PluginState", { { "currentNamFileName", "a.nam" } }), {} },
        { "an invalid tree holds nothing", juce::ValueTree(), {} },
    };

    for (const auto& c : cases)
    {
        BrowserSessionState holder;
        // An earlier tree is stored first so that each case also shows replacement: a leftover
        // "searchText" would appear in the names if store merged, and would keep the tree valid if
        // an input with nothing to keep were ignored.
        holder.store (browser ({ { "searchText", "earlier" } }));
        holder.store (c.input);

        const auto held = heldTree (holder);
        EXPECT_EQ (held.isValid(), ! c.kept.empty()) << c.why;
        EXPECT_EQ (propertyNames (held), c.kept) << c.why;
    }
}

TEST (BrowserSessionState, storeKeepsValuesAndDropsChildren)
{
    auto input = fullBrowserTree();
    input.appendChild (juce::ValueTree ("Unexpected"), nullptr);

    BrowserSessionState holder;
    holder.store (input);
    const auto held = heldTree (holder);

    ASSERT_TRUE (held.isValid());
    EXPECT_EQ (held.getNumChildren(), 0);
    // Equal counts together with the loop over the input's names rule out both lost and extra
    // properties.
    EXPECT_EQ (held.getNumProperties(), input.getNumProperties());
    for (int i = 0; i < input.getNumProperties(); ++i)
    {
        const auto name = input.getPropertyName (i);
        // A missing name reads as a void var and fails the comparison. Binary vars are compared by
        // their bytes.
        EXPECT_EQ (held[name], input[name]) << name.toString();
    }
}

// The held tree is the holder's own: later changes on either side do not leak across.
TEST (BrowserSessionState, neverSharesATreeWithItsCallers)
{
    BrowserSessionState holder;
    auto input = fullBrowserTree();
    holder.store (input);
    input.setProperty ("searchText", "changed after store", nullptr);
    // getProperty returns a reference to the var inside the input tree, so this zeroes the input's
    // own block in place. A holder that shared the tree would lose its artwork here.
    input.getProperty ("currentIrArtworkImageData").getBinaryData()->fillWith (0);

    auto appended = heldTree (holder);
    // Copying a ValueTree copies only a reference, so this write would reach the holder if
    // appendTo handed out the held tree itself. The write to the result of copyTree tests the same
    // for that path.
    appended.setProperty ("viewMode", "changed after append", nullptr);
    auto copied = holder.copyTree();
    copied.setProperty ("viewMode", "changed after copy", nullptr);

    // Read afresh after the three changes, because the earlier handles now carry altered values.
    const auto held = heldTree (holder);
    EXPECT_EQ (held["searchText"].toString(), "  plexi  ");
    EXPECT_EQ (held["viewMode"].toString(), "list");
    EXPECT_EQ (*held["currentIrArtworkImageData"].getBinaryData(), artworkBytes());
}

TEST (BrowserSessionState, appendToAddsTheLastChildOnlyToAValidState)
{
    BrowserSessionState holder;
    juce::ValueTree state ("PluginState");
    // A child already present shows that the browser tree goes after it, at index 1, and that an
    // empty holder leaves the count at 1.
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);

    holder.appendTo (state);
    EXPECT_EQ (state.getNumChildren(), 1) << "nothing held";

    holder.store (browser ({ { "viewMode", "grid" } }));
    holder.appendTo (state);
    ASSERT_EQ (state.getNumChildren(), 2);
    EXPECT_TRUE (state.getChild (1).hasType ("Tone3000Browser"));

    // An invalid parent cannot take children; the call has to return with the tree still invalid.
    juce::ValueTree invalid;
    holder.appendTo (invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST (BrowserSessionState, restoreFromTakesTheFirstBrowserChildOrClears)
{
    BrowserSessionState holder;
    auto state = tree ("PluginState", {});
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);
    // The "junk" property shows that restoring applies the same name filter as storing.
    state.appendChild (browser ({ { "searchText", "first" }, { "junk", 1 } }), nullptr);
    state.appendChild (browser ({ { "searchText", "second" } }), nullptr);

    holder.restoreFrom (state);
    EXPECT_EQ (propertyNames (heldTree (holder)), (Names { "searchText" }));
    EXPECT_EQ (heldTree (holder)["searchText"].toString(), "first");

    // A state without a browser child, an invalid state, or one whose browser child holds
    // nothing worth keeping: the holder forgets the old browser.
    const juce::ValueTree clearing[] = { tree ("PluginState", {}), juce::ValueTree(), [] {
                                             auto s = tree ("PluginState", {});
                                             s.appendChild (browser ({ { "junk", 1 } }), nullptr);
                                             return s;
                                         }() };

    for (const auto& s : clearing)
    {
        // Refilled before each restore, since the previous round cleared the holder and a restore
        // that did nothing would otherwise pass.
        holder.store (browser ({ { "searchText", "held" } }));
        holder.restoreFrom (s);
        EXPECT_FALSE (heldTree (holder).isValid());
    }
}

TEST (BrowserStateKeys, slotKeysAreFormedFromPrefixAndSuffix)
{
    // The expected names are spelled out because they are the property names found in saved
    // states; changing a constant's text would leave older states unread. Flag keys have
    // "DisplayName" in the middle, as in "currentPedal" + "DisplayName" + "SupportsLite".
    EXPECT_EQ (Keys::slotKey (Keys::ampPrefix, Keys::fileName).toString(), "currentNamFileName");
    EXPECT_EQ (Keys::slotKey (Keys::cabPrefix, Keys::artworkImageData).toString(), "currentIrArtworkImageData");
    EXPECT_EQ (Keys::displayNameFlagKey (Keys::pedalPrefix, Keys::supportsLiteSuffix).toString(), "currentPedalDisplayNameSupportsLite");
    EXPECT_EQ (Keys::displayNameFlagKey (Keys::ampPrefix, Keys::usesLiteParameterSuffix).toString(), "currentNamDisplayNameUsesLiteParameter");
}

// The host project holds the plug-in state as XML, presets as a binary stream; a
// browser tree must come back from either with the same keys and the artwork's bytes.
TEST (BrowserSessionState, survivesXmlAndBinaryRoundTripsOfThePluginState)
{
    BrowserSessionState saving;
    saving.store (fullBrowserTree());
    juce::ValueTree state ("PluginState");
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);
    saving.appendTo (state);

    const auto xml = state.toXmlString();
    // ValueTree writes a binary property to XML under its name with a "base64:" prefix and decodes
    // it on reading, which is how NUL bytes survive a text format.
    EXPECT_TRUE (xml.contains ("base64:currentIrArtworkImageData=")) << "binary kept as base64, not as text";

    juce::MemoryOutputStream binary;
    state.writeToStream (binary);

    const juce::ValueTree trips[] = { juce::ValueTree::fromXml (xml), juce::ValueTree::readFromData (binary.getData(), binary.getDataSize()) };

    for (const auto& restoredState : trips)
    {
        BrowserSessionState restoring;
        restoring.restoreFrom (restoredState);
        const auto held = heldTree (restoring);

        ASSERT_TRUE (held.isValid());
        // Compares order too, so both formats have to bring the properties back in the sequence
        // they were written.
        EXPECT_EQ (propertyNames (held), propertyNames (fullBrowserTree()));

        // Null unless the var holds binary data, so this also fails if the artwork returned as
        // plain base64 text.
        const auto* artwork = held["currentIrArtworkImageData"].getBinaryData();
        ASSERT_NE (artwork, nullptr);
        EXPECT_EQ (*artwork, artworkBytes());

        EXPECT_EQ (held["searchText"].toString(), "  plexi  ");
        EXPECT_EQ (held["currentNamModelMetadataJson"].toString(), fullBrowserTree()["currentNamModelMetadataJson"].toString());
        // XML brings booleans back as the strings "0" and "1", while the binary stream keeps their
        // type. The cast to bool gives the same answer for both.
        EXPECT_FALSE ((bool) held["browserExpanded"]);
        EXPECT_TRUE ((bool) held["currentNamDisplayNameSupportsLite"]);
    }
}

} // namespace
