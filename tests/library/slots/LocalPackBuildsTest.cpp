// The reading of picked folders alone, without a controller, on builds the test holds
// open: a pick is read on the builder's thread while the message loop runs, only the
// newest pick or cancel of a slot reaches the install, picks are read in the order they
// were made, and an owner going away stops the build in progress and installs nothing.

#include "tests/loader/MessageLoopTest.h"

#include "library/slots/LocalPackBuilds.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
using namespace Karvo::Pelorin::Tone3000;

class LocalPackBuildsTest : public loadertest::MessageLoopTest
{
protected:
    struct Installed
    {
        LoadedAssetSlot slot;
        juce::String folder;
        int models;
    };

    // A build that waits until the test releases its folder (or it is told to stop), then
    // makes a pack of one model named after the folder.
    std::optional<juce::Array<Model>> heldBuild (const LocalPackBuilds::Pick& pick, const std::function<bool()>& stopped)
    {
        std::unique_lock guard (mutex);
        started.push_back (pick.folder.getFileName());
        ranOnMessageThread = ranOnMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
        changed.notify_all();

        while (! released.contains (pick.folder.getFileName()))
        {
            if (stopped())
            {
                stoppedEarly.add (pick.folder.getFileName());
                return std::nullopt;
            }

            changed.wait_for (guard, std::chrono::milliseconds (1));
        }

        Model model;
        model.name = pick.folder.getFileName() + ".nam";
        return juce::Array<Model> { model };
    }

    void release (const juce::String& folder)
    {
        const std::lock_guard guard (mutex);
        released.add (folder);
        changed.notify_all();
    }

    bool hasStarted (const juce::String& folder)
    {
        const std::lock_guard guard (mutex);
        return std::find (started.begin(), started.end(), folder) != started.end();
    }

    bool hasStoppedEarly (const juce::String& folder)
    {
        const std::lock_guard guard (mutex);
        return stoppedEarly.contains (folder);
    }

    bool builtOnTheMessageThread()
    {
        const std::lock_guard guard (mutex);
        return ranOnMessageThread;
    }

    std::vector<juce::String> startedInOrder()
    {
        const std::lock_guard guard (mutex);
        return started;
    }

    std::unique_ptr<LocalPackBuilds> makeBuilds()
    {
        return std::make_unique<LocalPackBuilds> (
            liveness.handle(),
            [alive = liveness.handle()] (std::function<void()> fn) {
                juce::MessageManager::callAsync ([alive, fn = std::move (fn)] {
                    if (alive.isAlive())
                        fn();
                });
            },
            [this] (LoadedAssetSlot slot, const LocalPackBuilds::Pick& pick, const juce::Array<Model>& models) {
                installed.push_back ({ slot, pick.folder.getFileName(), models.size() });
            },
            [this] (const LocalPackBuilds::Pick& pick, const std::function<bool()>& stopped) { return heldBuild (pick, stopped); });
    }

    static LocalPackBuilds::Pick pickOf (const juce::String& folder) { return { juce::File ("/packs/" + folder), 0, {} }; }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<juce::String> started;
    juce::StringArray released, stoppedEarly;
    bool ranOnMessageThread = false;
    std::vector<Installed> installed;
    LivenessToken liveness;
};

TEST_F (LocalPackBuildsTest, aPickIsReadOffTheMessageThreadWhileMessagesRunAndInstalledOnIt)
{
    auto builds = makeBuilds();
    builds->pick (LoadedAssetSlot::amp, pickOf ("Amps"));
    EXPECT_TRUE (builds->isBuilding (LoadedAssetSlot::amp));

    // While the folder is being read, posted messages run.
    ASSERT_TRUE (pumpUntil ([&] { return hasStarted ("Amps"); }));
    bool ran = false;
    juce::MessageManager::callAsync ([&] { ran = true; });
    ASSERT_TRUE (pumpUntil ([&] { return ran; }));
    EXPECT_TRUE (installed.empty());

    release ("Amps");
    ASSERT_TRUE (pumpUntil ([&] { return ! builds->isBuilding (LoadedAssetSlot::amp); }));
    ASSERT_EQ (installed.size(), 1u);
    EXPECT_EQ (installed[0].slot, LoadedAssetSlot::amp);
    EXPECT_EQ (installed[0].folder, "Amps");
    EXPECT_EQ (installed[0].models, 1);
    EXPECT_FALSE (builtOnTheMessageThread());
}

TEST_F (LocalPackBuildsTest, theNewestPickOrCancelOfASlotWinsAndPicksAreReadInTheOrderMade)
{
    auto builds = makeBuilds();
    builds->pick (LoadedAssetSlot::amp, pickOf ("First"));
    ASSERT_TRUE (pumpUntil ([&] { return hasStarted ("First"); }));

    // A second pick stops the first one's reading; a cab pick made after is read after it.
    builds->pick (LoadedAssetSlot::amp, pickOf ("Second"));
    builds->pick (LoadedAssetSlot::cab, pickOf ("Cab"));
    release ("Second");
    release ("Cab");
    ASSERT_TRUE (pumpUntil ([&] { return ! builds->isBuilding (LoadedAssetSlot::amp) && ! builds->isBuilding (LoadedAssetSlot::cab); }));
    EXPECT_TRUE (hasStoppedEarly ("First"));
    ASSERT_EQ (installed.size(), 2u);
    EXPECT_EQ (installed[0].folder, "Second");
    EXPECT_EQ (installed[1].folder, "Cab");
    EXPECT_EQ (startedInOrder(), (std::vector<juce::String> { "First", "Second", "Cab" }));

    // A pick read to its end but cancelled before its pack is installed never arrives; a
    // later pick for another slot shows that its pack would have come by then.
    installed.clear();
    builds->pick (LoadedAssetSlot::pedal, pickOf ("Cancelled"));
    release ("Cancelled");
    ASSERT_TRUE (pumpUntil ([&] { return hasStarted ("Cancelled"); }));
    builds->cancel (LoadedAssetSlot::pedal);
    EXPECT_FALSE (builds->isBuilding (LoadedAssetSlot::pedal));
    builds->pick (LoadedAssetSlot::amp, pickOf ("Marker"));
    release ("Marker");
    ASSERT_TRUE (pumpUntil ([&] { return ! builds->isBuilding (LoadedAssetSlot::amp); }));
    ASSERT_TRUE (messagepump::pumpUntilPostedMessagesDelivered());
    ASSERT_EQ (installed.size(), 1u);
    EXPECT_EQ (installed[0].folder, "Marker");
}

TEST_F (LocalPackBuildsTest, anOwnerGoingAwayStopsTheReadingAndInstallsNothing)
{
    auto builds = makeBuilds();
    builds->pick (LoadedAssetSlot::amp, pickOf ("Held"));
    builds->pick (LoadedAssetSlot::cab, pickOf ("Waiting"));
    ASSERT_TRUE (pumpUntil ([&] { return hasStarted ("Held"); }));

    // As the controller goes: its token ends first, then the part with its thread.
    liveness.end();
    builds.reset();
    EXPECT_TRUE (hasStoppedEarly ("Held"));
    EXPECT_FALSE (hasStarted ("Waiting"));
    drainMessages();
    EXPECT_TRUE (installed.empty());
}

} // namespace
