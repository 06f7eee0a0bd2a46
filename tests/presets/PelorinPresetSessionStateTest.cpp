/*
 * Checks how a preset's path and its modified flag travel between a session record and a plug-in
 * state tree. The helpers fill and compare the record's two fields under the record's own lock and
 * build trees with a chosen session child. The write tests look at the tree that results, the read
 * tests at the record, and the last test joins both directions through XML and binary data.
 */
#include "presets/PelorinPresetSessionState.h"

#include <gtest/gtest.h>

namespace
{
using Karvo::Pelorin::PelorinPresetSessionState;

// Both fields change under one hold of the lock, so no other holder can see the new path beside
// the old flag.
void set (PelorinPresetSessionState& record, const juce::String& path, bool modified)
{
    const juce::ScopedLock scope (record.lock);
    record.loadedPresetFilePath = path;
    record.loadedPresetWasModified = modified;
}

void expectRecord (PelorinPresetSessionState& record, const juce::String& path, bool modified, const char* why)
{
    const juce::ScopedLock scope (record.lock);
    EXPECT_EQ (record.loadedPresetFilePath, path) << why;
    EXPECT_EQ (record.loadedPresetWasModified, modified) << why;
}

// A property left out of the list stays absent from the child, and each value keeps the type of
// its literal: true is a bool, "1" a string, 12 an int.
juce::ValueTree stateWithSession (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree session ("PelorinPresetSession");
    for (auto& [name, value] : properties)
        session.setProperty (name, value, nullptr);

    juce::ValueTree state ("PluginState");
    // The session child comes second, so a reader that simply took child 0 would find no path.
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);
    state.appendChild (session, nullptr);
    return state;
}

TEST (PelorinPresetSessionState, writesNothingWithoutAPreset)
{
    PelorinPresetSessionState record;
    juce::ValueTree state ("PluginState");
    record.writeToState (state);
    EXPECT_EQ (state.getNumChildren(), 0);

    // A stale flag without a path is not written either.
    set (record, {}, true);
    record.writeToState (state);
    EXPECT_EQ (state.getNumChildren(), 0);
}

TEST (PelorinPresetSessionState, writesOneChildAfterThoseAlreadyPresent)
{
    PelorinPresetSessionState record;
    set (record, "/presets/Lead.pelorinpreset", true);

    juce::ValueTree state ("PluginState");
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);
    record.writeToState (state);

    // Stops here when the child is missing, as the checks below would then all fail on an invalid
    // tree.
    ASSERT_EQ (state.getNumChildren(), 2);
    const auto session = state.getChild (1);
    EXPECT_EQ (session.getType().toString(), "PelorinPresetSession");
    EXPECT_EQ (session.getNumProperties(), 2);
    EXPECT_EQ (session.getPropertyName (0).toString(), "loadedPresetFilePath");
    EXPECT_EQ (session["loadedPresetFilePath"].toString(), "/presets/Lead.pelorinpreset");
    EXPECT_TRUE (session["loadedPresetWasModified"].isBool());
    EXPECT_TRUE ((bool) session["loadedPresetWasModified"]);
    EXPECT_EQ (session.getNumChildren(), 0);

    juce::ValueTree invalid;
    // An invalid tree has no node to append to, so the write must leave it invalid.
    record.writeToState (invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST (PelorinPresetSessionState, readsEveryFormOfTheChild)
{
    struct Case
    {
        const char* why;
        juce::ValueTree state;
        juce::String path;
        bool modified;
    };

    // Two rows rest on how juce::var converts. The text "1" reads as true because its integer
    // value is not zero. In the last row the int 12 becomes the path "12", while a binary block
    // has no bool form and gives false.
    const Case cases[] = {
        { "no child clears the record", juce::ValueTree ("PluginState"), {}, false },
        { "an invalid state clears the record", juce::ValueTree(), {}, false },
        { "an empty path drops the flag", stateWithSession ({ { "loadedPresetFilePath", "" }, { "loadedPresetWasModified", true } }), {}, false },
        { "no path drops the flag", stateWithSession ({ { "loadedPresetWasModified", true } }), {}, false },
        { "no flag reads false", stateWithSession ({ { "loadedPresetFilePath", "/p/A.pelorinpreset" } }), "/p/A.pelorinpreset", false },
        { "path and flag", stateWithSession ({ { "loadedPresetFilePath", "/p/B.pelorinpreset" }, { "loadedPresetWasModified", true } }), "/p/B.pelorinpreset", true },
        { "the flag as XML text", stateWithSession ({ { "loadedPresetFilePath", "/p/C" }, { "loadedPresetWasModified", "1" } }), "/p/C", true },
        { "wrong value types still read", stateWithSession ({ { "loadedPresetFilePath", 12 }, { "loadedPresetWasModified", juce::MemoryBlock ("x", 1) } }), "12", false },
    };

    for (const auto& c : cases)
    {
        PelorinPresetSessionState record;
        // The record starts with an old path and a set flag, so a read that returned early or
        // changed one field alone would leave something to see.
        set (record, "/old/Previous.pelorinpreset", true);
        record.readFromState (c.state);
        expectRecord (record, c.path, c.modified, c.why);
    }
}

TEST (PelorinPresetSessionState, readsTheFirstOfTwoChildren)
{
    // The first child has no flag, so false is expected with its path.
    auto state = stateWithSession ({ { "loadedPresetFilePath", "/p/First" } });
    state.appendChild (juce::ValueTree ("PelorinPresetSession").setProperty ("loadedPresetFilePath", "/p/Second", nullptr), nullptr);

    PelorinPresetSessionState record;
    record.readFromState (state);
    expectRecord (record, "/p/First", false, "first child");
}

// The host stores the state as XML, where the bool becomes text; presets use the
// binary form. The record must come back from both.
TEST (PelorinPresetSessionState, survivesXmlAndBinaryRoundTrips)
{
    // The name holds a space, a two-byte UTF-8 letter and the characters &, < and >, which XML has
    // to escape. CharPointer_UTF8 is needed because a plain char literal is taken as ASCII.
    const juce::String path (juce::CharPointer_UTF8 ("/presets/Sub folder/Crunch \xc3\xbc & <1>.pelorinpreset"));

    for (bool modified : { false, true })
    {
        PelorinPresetSessionState written;
        set (written, path, modified);
        juce::ValueTree state ("PluginState");
        written.writeToState (state);

        juce::MemoryOutputStream binary;
        state.writeToStream (binary);

        // The last entry is the tree itself, so a failure there as well points at the record and
        // not at the conversion.
        const juce::ValueTree trips[] = { juce::ValueTree::fromXml (state.toXmlString()),
                                          juce::ValueTree::readFromData (binary.getData(), binary.getDataSize()),
                                          state };

        for (const auto& restored : trips)
        {
            PelorinPresetSessionState read;
            read.readFromState (restored);
            expectRecord (read, path, modified, "round trip");
        }
    }
}

} // namespace
