#pragma once

// Polls a detector's published result, as the tuner panel's timer does, until it meets a
// condition or the time runs out. Generous limits: sanitizer builds analyse far slower.

#include "tuner/Processor.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace tunertest
{

#ifdef PELORIN_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

constexpr auto resultTimeout = std::chrono::seconds (10);

template <typename Condition>
std::optional<Karvo::Tuner::Processor::Result> waitForResult (const Karvo::Tuner::Processor& tuner,
                                                              Condition&& condition,
                                                              std::chrono::milliseconds timeout = resultTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (std::chrono::steady_clock::now() < deadline)
    {
        auto result = tuner.getLatestResult();
        if (condition (result))
            return result;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return std::nullopt;
}

// Waits until the detector's thread has finished `passes` more passes of its loop than
// now: everything queued before this call has been taken in, and a closed detector has
// had that many chances to analyse. False after the time-out.
inline bool waitForPasses (const Karvo::Tuner::Processor& tuner, std::uint64_t passes,
                           std::chrono::milliseconds timeout = resultTimeout)
{
    const auto target = tuner.getCompletedPassCount() + passes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (tuner.getCompletedPassCount() < target)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

} // namespace tunertest
