#pragma once

// Tells work on other threads whether its owner still exists, without a data race.
//
// juce::WeakReference may only be read on the message thread, but HTTP replies first run
// on pool threads and must find out there whether the Controller is gone. The owner holds
// a LivenessToken; continuations capture a Handle (a shared pointer to the token's state).
// On a pool thread a continuation takes a Use for as long as it touches the owner; the
// owner's destructor calls end(), which marks the state gone and waits until no Use is
// left, so a continuation either runs to its end before the owner goes or sees it gone.
// On the message thread, where the owner is destroyed, isAlive() alone is enough: never
// hold a Use there across code that might destroy the owner (end() would wait for it).

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Karvo::Pelorin::Tone3000
{

class LivenessToken
{
    struct State
    {
        std::mutex lock;
        std::condition_variable usesEnded;
        bool alive = true;
        int uses = 0;
    };

public:
    // Keeps the owner alive while it exists; empty when the owner was gone.
    class Use
    {
    public:
        Use() = default;
        Use (Use&& other) noexcept : state (std::move (other.state)) {}
        Use& operator= (Use&&) = delete;
        ~Use();

        explicit operator bool() const noexcept { return state != nullptr; }

    private:
        friend class LivenessToken;
        explicit Use (std::shared_ptr<State> s) : state (std::move (s)) {}
        std::shared_ptr<State> state;
    };

    // What continuations capture; copyable, and safe to outlive the owner.
    class Handle
    {
    public:
        // [any thread] A Use while the owner exists, an empty Use once it is gone. Uses
        // may nest on one thread.
        Use tryUse() const;

        // [any thread] Whether the owner still exists (may change right after on other
        // threads; on the message thread, where the owner is destroyed, it cannot).
        bool isAlive() const;

    private:
        friend class LivenessToken;
        explicit Handle (std::shared_ptr<State> s) : state (std::move (s)) {}
        std::shared_ptr<State> state;
    };

    LivenessToken() = default;
    ~LivenessToken() { end(); }

    // [any thread] A handle for a continuation.
    Handle handle() const { return Handle (state); }

    // [message thread] Marks the owner gone and waits until no Use is held. Idempotent.
    void end();

private:
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace Karvo::Pelorin::Tone3000
