/*
 * Keeps one shared member count per system workgroup: join adds the token's thread and leave takes
 * one off. Copies of a workgroup point at the same record, so they all see the same count.
 */
#include "plugin/AudioWorkgroup.h"

#include "plugin/WorkgroupToken.h"

#include <algorithm>
#include <atomic>

namespace Karvo::Pelorin::Trellis
{

struct AudioWorkgroup::SystemWorkgroup
{
    // A negative count is stored as 0, so -1 reads back as unreadable.
    explicit SystemWorkgroup (int count) : maxParallelThreads (std::max (count, 0)) {}

    const int maxParallelThreads;
    std::atomic<int> members { 0 };
};

AudioWorkgroup AudioWorkgroup::makeSystemWorkgroup (int maxParallelThreadCount)
{
    AudioWorkgroup workgroup;
    workgroup.system = std::make_shared<SystemWorkgroup> (maxParallelThreadCount);
    return workgroup;
}

int AudioWorkgroup::maxParallelThreadCount() const noexcept
{
    return system != nullptr ? system->maxParallelThreads : 0;
}

void AudioWorkgroup::join (WorkgroupToken& token) const noexcept
{
    // A token is a member of at most one workgroup: re-joining the same one must not
    // count the thread twice.
    token.reset();

    if (system == nullptr)
        return;

    system->members.fetch_add (1);
    // The token's copy shares ownership of the record, so the count outlives a release of the
    // workgroup that was joined through.
    token.joined = *this;
}

int AudioWorkgroup::memberCount() const noexcept
{
    return system != nullptr ? system->members.load() : 0;
}

void AudioWorkgroup::leave() const noexcept
{
    if (system != nullptr)
        system->members.fetch_sub (1);
}

} // namespace Karvo::Pelorin::Trellis
