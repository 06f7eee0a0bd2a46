/*
 * Counts the Uses under one mutex, so taking a Use and marking the owner gone cannot interleave;
 * once alive is false, the count can only fall.
 */
#include "service/LivenessToken.h"

namespace Karvo::Pelorin::Tone3000
{

LivenessToken::Use::~Use()
{
    if (state == nullptr)
        return;

    const std::scoped_lock guard (state->lock);

    if (--state->uses == 0)
        state->usesEnded.notify_all();
}

LivenessToken::Use LivenessToken::Handle::tryUse() const
{
    const std::scoped_lock guard (state->lock);

    if (! state->alive)
        return {};

    ++state->uses;
    return Use (state);
}

bool LivenessToken::Handle::isAlive() const
{
    const std::scoped_lock guard (state->lock);
    return state->alive;
}

void LivenessToken::end()
{
    std::unique_lock guard (state->lock);
    state->alive = false;
    // Waiting releases the lock, which a Use ending on another thread needs to lower the count.
    state->usesEnded.wait (guard, [this] { return state->uses == 0; });
}

} // namespace Karvo::Pelorin::Tone3000
