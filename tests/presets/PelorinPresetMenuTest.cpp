// The product's preset menu: its settings, what a captured preset holds, how a preset is
// applied around the browser's live view, the 120 ms debounce of rapid loads, the preset
// session record, and snapshots of the menu in both themes.

#include "PresetMenuTestSupport.h"

#include "presets/PelorinPresetMenu.h"
#include "presets/PresetBrowser.h"
#include "ui/ProcessFlags.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace presetstest
{
namespace
{

using Karvo::Pelorin::PelorinPresetMenu;

// A processor whose state is a "PluginState" tree in the binary XML envelope, as the
// plug-in's is; it keeps the trees it is given.
class PluginStateProcessor : public StateProcessor
{
public:
    // An invalid tree leaves the block exactly as the caller passed it, which is how a test makes
    // the processor give no state.
    void getStateInformation (juce::MemoryBlock& block) override
    {
        if (state.isValid())
            if (const auto xml = state.createXml())
                copyXmlToBinary (*xml, block);
    }

    // Data that is not a binary XML envelope yields no XML and is not recorded, so the length of
    // applied counts only the states that could be decoded.
    void setStateInformation (const void* data, int size) override
    {
        if (const auto xml = getXmlFromBinary (data, size))
            applied.push_back (juce::ValueTree::fromXml (*xml));
    }

    juce::ValueTree state;
    // In order of arrival. A test that checks one particular load clears it first.
    std::vector<juce::ValueTree> applied;
};

// Plays the browser on both sides of a preset load: it supplies the live view the menu merges in,
// and it records what the menu hands back.
struct FakeBrowser : Karvo::Pelorin::PresetBrowserStateSource
{
    // Copies go both ways, because a ValueTree is a handle to shared data: without them, edits to
    // a tree handed out or taken in would change live or an earlier record.
    juce::ValueTree createStateTree() override { return live.createCopy(); }
    void restoreFromPluginState (const juce::ValueTree& tree) override { restored.push_back (tree.createCopy()); }

    juce::ValueTree live;
    std::vector<juce::ValueTree> restored;
};

// Properties are set in the order listed, and the tree keeps that order, so tests can compare
// propertyNames against an ordered list.
juce::ValueTree browserNode (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree node ("Tone3000Browser");
    for (const auto& [name, value] : properties)
        node.setProperty (name, value, nullptr);
    return node;
}

// Direct children only, in tree order, so that a comparison also shows where a node sits.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

class PelorinMenu : public PresetMenuTest
{
protected:
    // Both overrides are static, so they must be in place before a menu is made, and they outlast
    // the fixture unless its destructor takes them back.
    PelorinMenu()
    {
        PelorinPresetMenu::setPresetFolderForTesting (folder);
        PelorinPresetMenu::setClockForTesting ([this] { return clock; });
    }

    ~PelorinMenu() override
    {
        // The menu goes first, while the processor, browser, session and clock it was set up with
        // still exist. Only then is the clock function cleared, which captures this fixture.
        menu.reset();
        PelorinPresetMenu::setClockForTesting ({});
        PelorinPresetMenu::setPresetFolderForTesting ({});
        // The snapshot test ends its loop on the bright theme; the flag is global, so the next
        // test would inherit it.
        Karvo::Pelorin::darkAppearanceActive = true;
    }

    // A second call builds the new menu before it destroys the old one, and any reference from the
    // earlier call is then dangling.
    PelorinPresetMenu& makeMenu()
    {
        menu = std::make_unique<PelorinPresetMenu> (processor, browser, session);
        return *menu;
    }

    // Captures what processor.state holds at the time and decodes the block as a preset file's
    // stream data. Needs makeMenu first, and processor.state set beforehand.
    juce::ValueTree presetTree (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        menu->getStateForPreset (block);
        juce::ignoreUnused (tree);
        return BrixPresetMenu::PresetFileFormat::readTreeFromStreamData (block.getData(), block.getSize());
    }

    // Requests a load through the bar's one road, at the fake time `at`.
    void request (const juce::File& file, double at, std::vector<int>& results, bool immediately = false)
    {
        clock = at;
        // The callback keeps an index and not a pointer to the element, since later requests can
        // grow the vector and move its elements. The vector itself must live until the callback
        // has run; destroying the menu also runs it for a load still deferred.
        const auto slot = results.size();
        // -1 means no answer yet, 1 loaded and 0 failed. It is stored before the request goes out,
        // because an immediate load answers within the call.
        results.push_back (-1);
        menu->requestPresetLoad (file, immediately, [&results, slot] (bool ok, juce::File) { results[slot] = ok ? 1 : 0; });
    }

    PluginStateProcessor processor;
    FakeBrowser browser;
    Karvo::Pelorin::PelorinPresetSessionState session;
    std::unique_ptr<PelorinPresetMenu> menu;
    // Milliseconds, and it moves only when a test moves it. As request sets it, "clock + 50.0"
    // means 50 ms after the previous request, however long the test really took.
    double clock = 10000.0;
};

TEST_F (PelorinMenu, isSetUpForTheProduct)
{
    auto& m = makeMenu();
    EXPECT_EQ (m.getPresetsFolder(), folder);
    EXPECT_EQ (m.getFileExtension(), ".pelorinpreset");
    EXPECT_FALSE (m.getPreviousButton().isVisible());
    EXPECT_FALSE (m.getNextButton().isVisible());
    EXPECT_FLOAT_EQ (m.getSaveButton().getIconPadding(), 0.3f);
    EXPECT_FLOAT_EQ (m.getManageButton().getIconPadding(), 0.3f);
    EXPECT_EQ (m.getBrowserTopOffset(), 40);
    EXPECT_TRUE (m.getShowCloseButton());
    EXPECT_TRUE (static_cast<bool> (m.customBackgroundPainter));

    // XML presets are read and left as they are.
    const auto xml = folder.getChildFile ("Old" + ext);
    xml.replaceWithText ("<PluginState><Parameters/></PluginState>");
    bool loaded = false;
    // The result is read straight after the call with no messages pumped, so this load has to
    // answer before it returns.
    m.processLoadCurrentStateFromPreset (xml, true, [&] (bool ok, juce::File) { loaded = ok; });
    EXPECT_TRUE (loaded);
    EXPECT_TRUE (xml.loadFileAsString().startsWith ("<PluginState>"));

    // The side buttons sit 2 from the field's ends.
    m.setBounds (0, 0, 300, 30);
    EXPECT_EQ (m.getManageButton().getBounds(), juce::Rectangle<int> (2, 0, 30, 30));
    // The buttons are squares of the bar's height, so in a bar of 300 by 30 the right one starts
    // at 300 - 30 - 2 = 268.
    EXPECT_EQ (m.getSaveButton().getBounds(), juce::Rectangle<int> (268, 0, 30, 30));
}

TEST_F (PelorinMenu, aCapturedPresetHoldsTheSlotRecordsLastAndNoSessionNodes)
{
    auto& m = makeMenu();
    juce::ValueTree state ("PluginState");
    state.appendChild (juce::ValueTree ("Parameters"), nullptr);
    // One slot record, currentNamFileName, between two properties of the browser's view, which a
    // preset must not carry.
    state.appendChild (browserNode ({ { "selectedSource", 2 }, { "currentNamFileName", "amp.nam" }, { "searchText", "x" } }), nullptr);
    state.appendChild (juce::ValueTree ("KarvoTuner").setProperty ("a4ReferenceHz", 432.0, nullptr), nullptr);
    state.appendChild (juce::ValueTree ("PelorinPresetSession"), nullptr);
    state.appendChild (juce::ValueTree ("OtherRigNode"), nullptr);
    processor.state = state;

    auto preset = presetTree (state);
    // Five children go in and three come out: the tuner and session nodes are dropped, a node the
    // menu does not know is kept, and the browser node moves from index 1 to the end.
    EXPECT_EQ (childTypes (preset), (juce::StringArray { "Parameters", "OtherRigNode", "Tone3000Browser" }));
    EXPECT_EQ (propertyNames (preset.getChild (2)), juce::StringArray ("currentNamFileName"));

    // Index 1 is the browser node. Without one in the state, the preset gets none either, not even
    // an empty one.
    processor.state.removeChild (1, nullptr);
    EXPECT_EQ (childTypes (presetTree (state)), (juce::StringArray { "Parameters", "OtherRigNode" }));

    // A state that gives no tree leaves the block untouched: the save then fails.
    processor.state = juce::ValueTree();
    juce::MemoryBlock block ("keep", 4);
    m.getStateForPreset (block);
    EXPECT_EQ (block, juce::MemoryBlock ("keep", 4));
}

TEST_F (PelorinMenu, anAppliedPresetKeepsTheBrowsersLiveView)
{
    auto& m = makeMenu();
    // Sends a preset through the menu as encoded file data and returns the tree the processor
    // received. It uses EXPECT and an explicit empty check because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    const auto apply = [&] (const juce::ValueTree& preset) {
        const auto block = BrixPresetMenu::PresetFileFormat::streamDataOf (preset);
        processor.applied.clear();
        m.setStateFromPreset (block.getData(), block.getSize());
        EXPECT_EQ (processor.applied.size(), 1u);
        return processor.applied.empty() ? juce::ValueTree() : processor.applied.back();
    };

    juce::ValueTree preset ("PluginState");
    preset.appendChild (browserNode ({ { "viewMode", "grid" }, { "currentNamFileName", "amp.nam" } }), nullptr);
    preset.appendChild (juce::ValueTree ("PelorinPresetSession").setProperty ("loadedPresetFilePath", "/x", nullptr), nullptr);
    // Conflicts with the preset on viewMode, adds a view property the preset lacks, and holds a
    // slot record of its own.
    browser.live = browserNode ({ { "viewMode", "list" }, { "selectedSource", 1 }, { "currentIrFileName", "live.wav" } });

    auto applied = apply (preset);
    EXPECT_EQ (childTypes (applied), juce::StringArray ("Tone3000Browser"));
    const auto node = applied.getChild (0);
    // View properties come from the live browser, so "list" beats the preset's "grid"; slot
    // records come from the preset alone, so live.wav must not survive into the loaded state.
    EXPECT_EQ (node.getProperty ("viewMode").toString(), "list");
    EXPECT_EQ ((int) node.getProperty ("selectedSource"), 1);
    EXPECT_EQ (node.getProperty ("currentNamFileName").toString(), "amp.nam");
    EXPECT_FALSE (node.hasProperty ("currentIrFileName"));
    ASSERT_EQ (browser.restored.size(), 1u);
    // The browser gets the same merged tree as the processor, not the preset as it was stored.
    EXPECT_TRUE (browser.restored[0].isEquivalentTo (applied));

    // Without a browser node in the preset: the live view alone, or nothing at all.
    preset.removeChild (0, nullptr);
    applied = apply (preset);
    EXPECT_EQ (propertyNames (applied.getChildWithName ("Tone3000Browser")), (juce::StringArray { "viewMode", "selectedSource" }));

    // With only a slot record live there is no view to keep, so no browser node is added; the
    // session node is dropped as before, which leaves the tree without children.
    browser.live = browserNode ({ { "currentNamFileName", "live.nam" } });
    EXPECT_EQ (apply (preset).getNumChildren(), 0);
}

TEST_F (PelorinMenu, rapidLoadsAreDebouncedToTheFirstAndTheLast)
{
    const auto a = makePreset ("A" + ext);
    const auto b = makePreset ("B" + ext);
    auto& m = makeMenu();
    std::vector<int> r;

    // The first request ever loads at once; one 50 ms later waits for 120 ms.
    request (a, clock, r);
    EXPECT_FALSE (m.hasPendingLoad());
    // 10050 against the load at 10000: 50 ms is under the 120 ms limit. The fake clock then stands
    // still while the menu's timer runs in real time.
    request (b, clock + 50.0, r);
    EXPECT_TRUE (m.hasPendingLoad());
    ASSERT_TRUE (pumpUntil ([&] { return r[0] == 1 && r[1] == 1; }));
    EXPECT_EQ (m.getCurrentPresetFile(), b);

    // A request less than 120 ms after the timer's load is deferred too.
    request (a, clock + 60.0, r);
    EXPECT_TRUE (m.hasPendingLoad());
    ASSERT_TRUE (pumpUntil ([&] { return r[2] == 1; }));

    // Five requests 30 ms apart after a quiet spell: the first at once, the last deferred,
    // those in between fail as each is superseded.
    r.clear();
    // The answers so far are all in, so clearing the vector cannot leave an earlier callback
    // writing to a reused slot.
    const double start = clock + 1000.0;
    for (int i = 0; i < 5; ++i)
        request (i % 2 == 0 ? a : b, start + 30.0 * i, r);
    // The requests fall at 0, 30, 60, 90 and 120 ms from start, so even the fifth, exactly 120 ms
    // after the first, still waits. Slots 1 to 3 fail during the calls that supersede them; slot 0
    // has started loading but answers only once messages are pumped.
    EXPECT_EQ (r, (std::vector<int> { -1, 0, 0, 0, -1 }));
    ASSERT_TRUE (pumpUntil ([&] { return r[0] == 1 && r[4] == 1; }));
    EXPECT_EQ (m.getCurrentPresetFile(), a);

    // Requests more than 120 ms apart each load at once.
    request (b, clock + 500.0, r);
    EXPECT_FALSE (m.hasPendingLoad());
    // 130 ms after the request before it, just past the limit. These two answers land in slots 5
    // and 6, behind the five above.
    request (a, clock + 130.0, r);
    EXPECT_FALSE (m.hasPendingLoad());
    ASSERT_TRUE (pumpUntil ([&] { return r[5] == 1 && r[6] == 1; }));
}

TEST_F (PelorinMenu, immediateAndEmptyRequestsPassTheDebounceUntouched)
{
    const auto a = makePreset ("A" + ext, 1.0f);
    const auto b = makePreset ("B" + ext, 2.0f);
    auto& m = makeMenu();
    std::vector<int> r;
    request (a, clock, r);
    request (b, clock + 10.0, r);
    ASSERT_TRUE (m.hasPendingLoad());

    // Saving loads the saved file with the immediately flag: at once, the deferred one stays.
    request (a, clock + 20.0, r, true);
    // Checked without pumping: the immediate load has finished inside the call, although a
    // deferred one is waiting.
    EXPECT_EQ (r[2], 1);
    EXPECT_TRUE (m.hasPendingLoad());
    EXPECT_TRUE (m.presetLoadRequested (juce::File(), false, {}));
    ASSERT_TRUE (pumpUntil ([&] { return r[1] == 1; }));
    // The deferred load still runs afterwards, so b ends up current although a was loaded in
    // between.
    EXPECT_EQ (m.getCurrentPresetFile(), b);
}

TEST_F (PelorinMenu, aDeferredPresetThatVanishedIsReportedAndNothingIsApplied)
{
    const auto a = makePreset ("A" + ext);
    const auto gone = makePreset ("Gone" + ext);
    auto& m = makeMenu();
    std::vector<int> r;
    // This first load puts the next request, 10 ms later, inside the debounce, which gives the
    // test time to delete the file before it is read.
    request (a, clock, r);
    ASSERT_TRUE (pumpUntil ([&] { return r[0] == 1; }));
    processor.applied.clear();

    request (gone, clock + 10.0, r);
    gone.deleteFile();
    // Waits for either answer, so that a wrong success shows up in the check below and not as a
    // timeout.
    ASSERT_TRUE (pumpUntil ([&] { return r[1] != -1; }));
    EXPECT_EQ (r[1], 0);
    EXPECT_EQ (warnings, juce::StringArray ("Preset Not Supported: This preset contains unsupported data."));
    EXPECT_TRUE (processor.applied.empty());
    EXPECT_EQ (m.getCurrentPresetFile(), a);
    EXPECT_EQ (session.loadedPresetFilePath, a.getFullPathName());

    // A menu destroyed with a request deferred fails it.
    request (a, clock + 20.0, r);
    // Answers within the destructor, with no messages pumped. The reference m is dangling from
    // here on.
    menu.reset();
    EXPECT_EQ (r[2], 0);
}

TEST_F (PelorinMenu, theSessionRecordFollowsTheMenuAndOnlyTrustedPresetsComeBack)
{
    const auto a = makePreset ("A" + ext);
    auto& m = makeMenu();

    m.presetModifiedChanged (true);
    EXPECT_FALSE (session.loadedPresetWasModified) << "no preset recorded";

    m.processLoadCurrentStateFromPreset (a, true, {});
    EXPECT_EQ (session.loadedPresetFilePath, a.getFullPathName());
    m.presetModifiedChanged (true);
    EXPECT_TRUE (session.loadedPresetWasModified);
    // An empty file means no preset is loaded: it clears the path and the modified mark together.
    m.presetLoaded (juce::File());
    EXPECT_TRUE (session.loadedPresetFilePath.isEmpty());
    EXPECT_FALSE (session.loadedPresetWasModified);

    const auto notes = folder.getChildFile ("Notes" + ext);
    // Has the right extension but not the contents, so the extension alone must not be enough.
    notes.replaceWithText ("plain words");
    const struct { const char* name; juce::String path; bool trusted; } cases[] = {
        { "a preset", a.getFullPathName(), true },
        { "a folder", folder.getFullPathName(), false },
        { "a file that is no preset", notes.getFullPathName(), false },
        { "another extension", folder.getChildFile ("A.xml").getFullPathName(), false },
        { "a relative path", "A" + ext, false },
        { "a missing file", folder.getChildFile ("Missing" + ext).getFullPathName(), false },
    };

    // The accepted preset comes first, so the folder after it also shows that a refused path drops
    // the preset current until then, and not just the session record.
    for (const auto& c : cases)
    {
        session.loadedPresetFilePath = c.path;
        session.loadedPresetWasModified = true;
        m.restoreSessionPreset();
        settle();
        EXPECT_EQ (m.getCurrentPresetFile() != juce::File(), c.trusted) << c.name;
        EXPECT_EQ (session.loadedPresetFilePath.isNotEmpty(), c.trusted) << c.name;
        EXPECT_EQ (session.loadedPresetWasModified, c.trusted) << c.name;
        // The star is the modified mark, restored from the session along with the path; "PRESETS"
        // is what the field shows with no preset.
        EXPECT_EQ (m.getDisplayedPresetName(), c.trusted ? "A*" : "PRESETS") << c.name;
    }
}

//==============================================================================
// Snapshots for a person to look at, in the build folder.
juce::File snapshotFolder()
{
    return juce::File (juce::String::fromUTF8 (PELORIN_PRESET_SNAPSHOT_DIR));
}

TEST_F (PelorinMenu, snapshotsInBothThemes)
{
    for (int i = 0; i < 6; ++i)
        makePreset ("Factory/Crunch " + juce::String (i + 1) + ext);
    makePreset ("Clean Lead" + ext);
    const auto current = makePreset ("My Warm Overdrive With A Rather Long Name" + ext);
    makePreset ("Zebra Fuzz" + ext);
    // The image writes below dereference the output stream directly, and without the folder there
    // would be no stream to dereference.
    ASSERT_TRUE (snapshotFolder().createDirectory());

    for (const bool dark : { true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "bright");
        Karvo::Pelorin::darkAppearanceActive = dark;
        juce::Component host;
        host.setBounds (0, 0, 520, 300);
        struct Background : juce::Component
        {
            void paint (juce::Graphics& g) override
            {
                g.fillAll (juce::Colour (Karvo::Pelorin::darkAppearanceActive ? 0xff06090a : 0xffe3e8f0));
            }
        } background;
        background.setBounds (host.getLocalBounds());
        // Added before the menu so that it lies behind it.
        host.addAndMakeVisible (background);

        auto& m = makeMenu();
        host.addAndMakeVisible (m);
        m.setBounds (80, 5, 360, 30);
        m.processLoadCurrentStateFromPreset (current, true, {});
        pumpFor (5);

        const juce::String theme = dark ? "dark" : "bright";
        const auto bar = host.createComponentSnapshot ({ 0, 0, 520, 40 });
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (bar, *snapshotFolder().getChildFile ("preset-menu-" + theme + ".png").createOutputStream()));

        // The field's body is dark in the dark theme and light in the bright one.
        juce::Image body (juce::Image::ARGB, 100, 30, true);
        {
            // The inner scope ends the Graphics before the pixel is read, so that the drawing has
            // reached the image.
            juce::Graphics g (body);
            PelorinPresetMenu::paintPresetBackground (g, { 0, 0, 100, 30 }, false, false);
        }
        const float brightness = body.getPixelAt (50, 15).getBrightness();
        // The gap between the two limits makes a mid-tone body fail in either theme.
        EXPECT_TRUE (dark ? brightness < 0.25f : brightness > 0.75f) << brightness;

        // Too narrow for the name even at the least height: cut with an ellipsis.
        m.setBounds (150, 5, 220, 30);
        const auto narrow = host.createComponentSnapshot ({ 0, 0, 520, 40 });
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (narrow, *snapshotFolder().getChildFile ("preset-menu-narrow-" + theme + ".png").createOutputStream()));
        m.setBounds (80, 5, 360, 30);

        m.showPresetBrowser (true);
        ASSERT_NE (m.getBrowser(), nullptr);
        // Open the folder so rows at two levels show.
        m.getBrowser()->getContainer().getRoot().children.getFirst()->expanded = true;
        // The expanded flag is set directly on the item, so the bounds are updated by hand to
        // account for the rows it reveals.
        m.updateBrowserBounds();
        pumpFor (5);
        const auto open = host.createComponentSnapshot (host.getLocalBounds());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (open, *snapshotFolder().getChildFile ("preset-browser-" + theme + ".png").createOutputStream()));
        m.showPresetBrowser (false);
        // The menu is a child of host and goes before it; the next round builds a new one under
        // the other theme.
        menu.reset();
    }
}

} // namespace
} // namespace presetstest
