#pragma once

// The switchable adapters follow one target at a time and listen to it: moving to
// another target leaves the old one's listeners and joins the new one's.

#include <atomic>

namespace Karvo::Pelorin
{

// Points `target` at `newTarget` (null detaches) and moves `listener` with it; pointing
// it at the target it already has does nothing. [message thread]
template <typename Target, typename Listener>
void moveListenerToTarget (std::atomic<Target*>& target, Target* newTarget, Listener* listener)
{
    auto* old = target.exchange (newTarget);

    if (old == newTarget)
        return;

    if (old != nullptr)
        old->removeListener (listener);

    if (newTarget != nullptr)
        newTarget->addListener (listener);
}

} // namespace Karvo::Pelorin
