#pragma once

// One thread's membership of an audio workgroup. A thread keeps one token for as long as
// it runs and joins through it (`AudioWorkgroup::join`); resetting or destroying the token
// leaves the workgroup.

#include "plugin/AudioWorkgroup.h"

namespace Karvo::Pelorin::Trellis
{

class WorkgroupToken
{
public:
    WorkgroupToken() noexcept = default;
    ~WorkgroupToken() { reset(); }

    WorkgroupToken (const WorkgroupToken&) = delete;
    WorkgroupToken& operator= (const WorkgroupToken&) = delete;

    // True while the token holds a membership.
    bool isJoined() const noexcept { return joined.holdsSystemWorkgroup(); }

    // The workgroup it is a member of (empty when none).
    const AudioWorkgroup& getJoinedWorkgroup() const noexcept { return joined; }

    // Leaves the workgroup, if any. May release the last reference to it.
    void reset() noexcept;

private:
    friend class AudioWorkgroup;

    AudioWorkgroup joined;
};

} // namespace Karvo::Pelorin::Trellis
