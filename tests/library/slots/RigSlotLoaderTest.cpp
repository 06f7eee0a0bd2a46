// The rig slot loader alone, against fake slot loaders: which slot a library file goes to,
// what is cleared first, and what a slot without a loader or a refusal leaves.

#include "MessagePump.h"
#include "support/FakeSlots.h"
#include "support/LibraryTestSupport.h"

#include "library/slots/LibraryAlerts.h"
#include "library/slots/RigSlotLoader.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::FakeImpulseSlot;
using librarytest::FakeModelSlot;
using librarytest::SlotLog;

// The alert presenter is process-wide and its lambda captures this fixture, so TearDown must
// replace it before the alerts array is destroyed.
class RigSlotLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LibraryAlerts::setPresenterForTesting ([this] (const juce::String& title, const juce::String& message)
                                               { alerts.add (title + ": " + message); });
    }

    void TearDown() override { LibraryAlerts::setPresenterForTesting ({}); }

    // Declared first, so JUCE's message manager exists before the other members are built and is
    // destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The order of these members matters: the fakes hold a reference to the log, the access holds
    // pointers to the fakes, and the loader is built from the access.
    SlotLog log;
    FakeModelSlot pedal { log, "pedal" }, amp { log, "amp" }, cab { log, "cab" };
    FakeImpulseSlot pedalIr { log, "pedalIr" }, cabIr { log, "cabIr" };
    // The amp has a model loader only. That is why an amp impulse response is expected in the cab
    // slot in the table below.
    RigSlotAccess access { &pedal, &pedalIr, &amp, &cab, &cabIr };
    RigSlotLoader loader { access };
    juce::StringArray alerts;
};

TEST_F (RigSlotLoaderTest, aLibraryFileGoesToTheSlotItsCategoryAndKindName)
{
    struct Case
    {
        AssetCategory category;
        AssetKind kind;
        LoadedAssetSlot slot;
        juce::StringArray calls;
    };

    // The order of the calls is part of the check. A model load clears the slot's impulse response
    // first, while an impulse response is loaded first and the model is cleared only afterwards,
    // since the load can still be refused.
    const Case cases[] = {
        { AssetCategory::pedal, AssetKind::nam, LoadedAssetSlot::pedal, { "pedalIr clearImpulseResponse", "pedal loadModelFile f -2" } },
        { AssetCategory::pedal, AssetKind::ir, LoadedAssetSlot::pedal, { "pedalIr loadImpulseResponseFile f", "pedal clearModel" } },
        { AssetCategory::cab, AssetKind::nam, LoadedAssetSlot::cab, { "cabIr clearImpulseResponse", "cab loadModelFile f -2" } },
        { AssetCategory::amp, AssetKind::ir, LoadedAssetSlot::cab, { "cabIr loadImpulseResponseFile f", "cab clearModel" } },
        { AssetCategory::amp, AssetKind::nam, LoadedAssetSlot::amp, { "amp loadModelFile f -2" } },
        { AssetCategory::ampCabCombo, AssetKind::nam, LoadedAssetSlot::amp, { "amp loadModelFile f -2" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.category * 10 + (int) c.kind);
        // The fakes share one log, so it is emptied for each row; otherwise the calls of earlier
        // rows would be compared too.
        log.calls.clear();
        EXPECT_EQ (loader.loadLibraryFile (juce::File ("/nowhere/f"), c.category, c.kind, -2.0), c.slot);
        EXPECT_EQ (log.calls, c.calls);
    }
}

TEST_F (RigSlotLoaderTest, aRefusedOrLoaderlessImpulseResponseLoadsNothing)
{
    cabIr.verdict = { false, "The file could not be read as audio.", 0 };
    EXPECT_FALSE (loader.loadLibraryFile (juce::File ("/nowhere/room.wav"), AssetCategory::cab, AssetKind::ir, -2.0).has_value());
    // No "cab clearModel" follows the refused load, so the model already in the slot stays.
    EXPECT_EQ (log.calls, juce::StringArray ({ "cabIr loadImpulseResponseFile room.wav" }));
    // The alert is waited for with the message loop running, as it need not have arrived when the
    // load returns. Its title comes from the library code and its sentence from the fake's
    // verdict.
    EXPECT_TRUE (messagepump::pumpUntil ([this] { return ! alerts.isEmpty(); }, 20000));
    EXPECT_EQ (alerts, juce::StringArray ({ "Impulse Response Not Loaded: The file could not be read as audio." }));

    // With a null impulse loader the pedal's model must not be cleared either, which the empty log
    // shows.
    RigSlotAccess withoutImpulses { &pedal, nullptr, &amp, &cab, nullptr };
    log.calls.clear();
    EXPECT_FALSE (RigSlotLoader (withoutImpulses).loadLibraryFile (juce::File ("/nowhere/room.wav"), AssetCategory::pedal,
                                                                   AssetKind::ir, -2.0).has_value());
    EXPECT_TRUE (log.calls.isEmpty());
}

TEST_F (RigSlotLoaderTest, fileBytesLoadOnlyWhereTheSlotTakesThem)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rig-slot-loader");
    const auto model = librarytest::writeFile (folder.getChildFile ("drive.nam"), "{}");
    const auto room = librarytest::writeFile (folder.getChildFile ("room.wav"), "RIFF");
    const auto empty = librarytest::writeFile (folder.getChildFile ("empty.nam"), "");

    // Three refusals: an impulse response for the amp, which has no loader for it, a file of no
    // bytes, and a folder in place of a file. None may reach a slot, so one look at the log covers
    // them all.
    EXPECT_FALSE (loader.loadFileBytes (LoadedAssetSlot::amp, room, "ir").has_value());
    EXPECT_FALSE (loader.loadFileBytes (LoadedAssetSlot::pedal, empty, "nam").has_value());
    EXPECT_FALSE (loader.loadFileBytes (LoadedAssetSlot::cab, folder, "nam").has_value());
    EXPECT_TRUE (log.calls.isEmpty());

    const auto amped = loader.loadFileBytes (LoadedAssetSlot::amp, model, "nam");
    ASSERT_TRUE (amped.has_value());
    EXPECT_EQ (amped->category, AssetCategory::amp);
    EXPECT_FALSE (amped->slimmable);

    const auto cabbed = loader.loadFileBytes (LoadedAssetSlot::cab, room, "ir");
    ASSERT_TRUE (cabbed.has_value());
    EXPECT_EQ (cabbed->category, AssetCategory::cab);
    // Names arrive without their extension, drive.nam as "drive", and the size -2 comes from the
    // loader, as the calls above pass none.
    EXPECT_EQ (log.calls, juce::StringArray ({ "amp loadModelData drive -2", "cabIr loadImpulseResponseData room", "cab clearModel" }));
    folder.deleteRecursively();
}

} // namespace
} // namespace librarytest
