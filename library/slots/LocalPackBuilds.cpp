/*
 * Folder packs are read on a single worker thread and installed on the message thread. A pick
 * queues a job under a fresh slot number, the worker takes it from the front and builds it, and a
 * posted call delivers the models. The queue is shared under its lock and the numbers are atomic,
 * while `building` has no guard, so it may only be touched on the message thread.
 */
#include "library/slots/LocalPackBuilds.h"

#include "library/LocalLibrary.h"

namespace Karvo::Pelorin::Tone3000
{

LocalPackBuilds::Worker::Worker (LocalPackBuilds& ownerToUse) : juce::Thread ("Local Pack Builder"), owner (ownerToUse) {}

void LocalPackBuilds::Worker::run()
{
    while (! threadShouldExit())
    {
        if (const auto job = owner.takeNextJob())
            owner.runJob (*job);
        else
            wait (-1); // a pick notifies; a notify before the wait is kept for it
    }
}

std::optional<juce::Array<Model>> LocalPackBuilds::readFolder (const Pick& pick, const std::function<bool()>& stopped)
{
    return buildLocalPackUnlessStopped (pick.folder, pick.target, stopped);
}

LocalPackBuilds::LocalPackBuilds (LivenessToken::Handle ownerLiveness, Post postToUse, Install installToUse, Build buildToUse)
    : liveness (std::move (ownerLiveness)),
      build (std::move (buildToUse)),
      post (std::move (postToUse)),
      install (std::move (installToUse))
{
    worker.startThread();
}

LocalPackBuilds::~LocalPackBuilds()
{
    // The build in progress asks threadShouldExit between files and chunks; it is not
    // killed, which would leave its file handles and allocations behind.
    worker.signalThreadShouldExit();
    // The exit flag must be set before this wake-up, otherwise a waiting worker could wake, see no
    // request to exit and wait again without end.
    worker.notify();
    worker.waitForThreadToExit (-1);
}

std::size_t LocalPackBuilds::indexOf (LoadedAssetSlot slot)
{
    const auto index = static_cast<std::size_t> (slot);
    // A value outside 0 to 2 takes the amp's index, so the three-element arrays stay in bounds.
    return index < 3 ? index : static_cast<std::size_t> (LoadedAssetSlot::amp);
}

void LocalPackBuilds::pick (LoadedAssetSlot slot, Pick chosen)
{
    const auto index = indexOf (slot);
    const auto number = ++numbers[index];
    building[index] = true;

    {
        const std::lock_guard guard (jobsLock);
        // With its older job removed, a slot has at most one job waiting, and a repeated pick goes
        // behind the other slots' jobs.
        std::erase_if (jobs, [index] (const Job& job) { return indexOf (job.slot) == index; });
        jobs.push_back ({ slot, number, std::move (chosen) });
    }

    worker.notify();
}

void LocalPackBuilds::cancel (LoadedAssetSlot slot)
{
    const auto index = indexOf (slot);
    ++numbers[index];
    building[index] = false;

    const std::lock_guard guard (jobsLock);
    std::erase_if (jobs, [index] (const Job& job) { return indexOf (job.slot) == index; });
}

bool LocalPackBuilds::isBuilding (LoadedAssetSlot slot) const
{
    return building[indexOf (slot)];
}

bool LocalPackBuilds::isCurrent (const Job& job) const
{
    return numbers[indexOf (job.slot)].load() == job.number;
}

std::optional<LocalPackBuilds::Job> LocalPackBuilds::takeNextJob()
{
    const std::lock_guard guard (jobsLock);

    if (jobs.empty())
        return std::nullopt;

    auto job = std::move (jobs.front());
    jobs.pop_front();
    return job;
}

void LocalPackBuilds::runJob (const Job& job)
{
    // Captures `job` by reference, so a build must not keep `stopped` after it returns.
    const std::function<bool()> stopped = [this, &job] { return worker.threadShouldExit() || ! isCurrent (job); };
    auto models = build (job.pick, stopped);

    if (! models.has_value() || stopped())
        return;

    // The owner cannot go while the Use is held; once it is gone nothing is posted.
    if (const auto use = liveness.tryUse())
        post ([this, job, models = std::move (*models)] { deliver (job, models); });
}

void LocalPackBuilds::deliver (const Job& job, const juce::Array<Model>& models)
{
    // A pick or cancel can run between the post and this call: job 1 arriving after pick 2 finds
    // number 2 and is dropped.
    if (! isCurrent (job))
        return;

    // Cleared before `install`, so a new pick made from inside it keeps its own true.
    building[indexOf (job.slot)] = false;
    install (job.slot, job.pick, models);
}

} // namespace Karvo::Pelorin::Tone3000
