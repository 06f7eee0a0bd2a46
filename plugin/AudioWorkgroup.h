#pragma once

// The host's audio workgroup, as the real-time worker sees it.
//
// A host may hand the plug-in a system workgroup: the set of threads that the system
// schedules together with its audio thread, and the number of threads that may run in it
// at once. This platform offers no such thing, so the workgroup here only carries what
// the executor decides by (whether there is one, its parallel thread count) and a
// membership record that a `WorkgroupToken` keeps while a thread has "joined". Joining
// changes nothing in how the system schedules the thread.
//
// Copies share the same system workgroup; copying, comparing and joining never allocate.

#include <memory>

namespace Karvo::Pelorin::Trellis
{

class WorkgroupToken;

class AudioWorkgroup
{
public:
    // Holds no system workgroup: what the executor has before a host provides one.
    AudioWorkgroup() noexcept = default;

    // A system workgroup that lets `maxParallelThreadCount` threads run at once; 0 (or
    // less) stands for one whose count cannot be read. Allocates. [message thread]
    static AudioWorkgroup makeSystemWorkgroup (int maxParallelThreadCount);

    // True when it holds a system workgroup. [any thread]
    bool holdsSystemWorkgroup() const noexcept { return system != nullptr; }
    explicit operator bool() const noexcept { return holdsSystemWorkgroup(); }

    // How many threads (the host's audio thread included) may run in it at once; 0 when
    // empty or unreadable. [any thread]
    int maxParallelThreadCount() const noexcept;

    // Makes the token's thread a member, ending any earlier membership of that token first;
    // an empty workgroup leaves the token with none. [any thread] (the thread that joins)
    void join (WorkgroupToken& token) const noexcept;

    // How many tokens are members right now (what a test watches a join through). [any thread]
    int memberCount() const noexcept;

    // Drops this copy's reference; it then holds no system workgroup.
    void release() noexcept { system.reset(); }

    // The same system workgroup (or both empty).
    bool operator== (const AudioWorkgroup& other) const noexcept { return system == other.system; }

private:
    friend class WorkgroupToken;

    struct SystemWorkgroup;

    void leave() const noexcept;

    std::shared_ptr<SystemWorkgroup> system;
};

} // namespace Karvo::Pelorin::Trellis
