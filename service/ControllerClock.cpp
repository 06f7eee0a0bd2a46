/*
 * Supplies the real clock: time is read from the system and delays go to JUCE's one-shot timers,
 * with a new stateless instance made for each call to system().
 */
#include "service/ControllerClock.h"

#include <juce_events/juce_events.h>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

class SystemClock final : public ControllerClock
{
public:
    std::int64_t nowMilliseconds() override { return juce::Time::currentTimeMillis(); }

    void callAfterDelay (int delayMs, std::function<void()> function) override
    {
        juce::Timer::callAfterDelay (delayMs, std::move (function));
    }
};

} // namespace

std::shared_ptr<ControllerClock> ControllerClock::system()
{
    return std::make_shared<SystemClock>();
}

} // namespace Karvo::Pelorin::Tone3000
