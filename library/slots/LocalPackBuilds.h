#pragma once

// The controller's part that reads the folders a user picks as a slot's pack (a folder row
// of the local browser, a folder dropped on a slot tile). Reading every model of a large
// folder takes seconds, which neither the window nor the host's message thread may wait
// for, so a thread of its own, "Local Pack Builder", builds the packs, one at a time in the
// order they were picked, and the finished pack is installed on the message thread.
//
// Protocol. Every pick takes a new number for its slot; cancel() takes one too. A build
// asks between files whether its number is still the slot's (and whether the thread is
// asked to exit) and stops when it is not; its pack goes to the message thread through
// `post` (the owner's, which holds the owner's LivenessToken, taken by a Use while the
// thread posts), where `install` gets it only if its number is still the slot's. So the
// newest pick or cancel for a slot wins, whatever order the builds finish in, and a pack
// never arrives after its owner is gone. The thread touches nothing but this part and the
// files it reads; the destructor stops it and waits for the build in progress to stop.

#include "library/LoadedAssetSlot.h"
#include "service/LivenessToken.h"
#include "service/Model.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

class LocalPackBuilds
{
public:
    // One folder picked for a slot.
    struct Pick
    {
        juce::File folder;
        LocalBrowserTarget target = 0;
        juce::File selectedFile; // may be empty
    };

    // Builds a pick's pack, asking `stopped` as it goes; none when it stopped.
    using Build = std::function<std::optional<juce::Array<Model>> (const Pick&, const std::function<bool()>& stopped)>;
    // Runs a function later on the message thread while the owner exists.
    using Post = std::function<void (std::function<void()>)>;
    // Takes a finished pack (empty when the folder holds nothing the slot takes).
    using Install = std::function<void (LoadedAssetSlot, const Pick&, const juce::Array<Model>&)>;

    // [not the audio thread] The folder's pack as buildLocalPack makes it, unless stopped.
    static std::optional<juce::Array<Model>> readFolder (const Pick& pick, const std::function<bool()>& stopped);

    // [message thread] Starts the thread.
    LocalPackBuilds (LivenessToken::Handle ownerLiveness, Post post, Install install, Build build = readFolder);

    // [message thread] Stops the thread, waiting for the build in progress to stop.
    ~LocalPackBuilds();

    // [message thread] Builds the folder's pack for the slot, superseding the slot's
    // earlier pick.
    void pick (LoadedAssetSlot slot, Pick pick);

    // [message thread] Drops the slot's pick: nothing of it is installed.
    void cancel (LoadedAssetSlot slot);

    // [message thread] Whether a pick for the slot is still to be installed; once false,
    // nothing picked before reaches the slot.
    bool isBuilding (LoadedAssetSlot slot) const;

private:
    struct Job
    {
        LoadedAssetSlot slot;
        std::uint64_t number;
        Pick pick;
    };

    class Worker : public juce::Thread
    {
    public:
        explicit Worker (LocalPackBuilds& owner);
        void run() override;

    private:
        LocalPackBuilds& owner;
    };

    static std::size_t indexOf (LoadedAssetSlot slot);
    bool isCurrent (const Job& job) const;
    std::optional<Job> takeNextJob();
    // [not the audio thread] (the builder's thread) Builds one job and posts its pack.
    void runJob (const Job& job);
    void deliver (const Job& job, const juce::Array<Model>& models);

    const LivenessToken::Handle liveness;
    const Build build;
    const Post post;
    const Install install;

    std::array<std::atomic<std::uint64_t>, 3> numbers {}; // each slot's newest pick or cancel
    std::array<bool, 3> building {};                      // [message thread]
    std::mutex jobsLock;
    std::deque<Job> jobs; // picks not yet taken by the thread, oldest first

    Worker worker { *this }; // last: it starts after, and stops before, everything above
};

} // namespace Karvo::Pelorin::Tone3000
