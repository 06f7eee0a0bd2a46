#pragma once

// Some tests need what not every machine has: AVX2 and FMA for the wide kernels, real-time
// thread scheduling, an X display. On a machine without it they skip, and a developer's run
// stays green. CI sets PELORIN_REQUIRE_FULL_MACHINE=1 (scripts/test.sh): there the same
// lack fails the test, so a green CI run has really tested those paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace fullmachine
{

inline bool required()
{
    const char* value = std::getenv ("PELORIN_REQUIRE_FULL_MACHINE");
    return value != nullptr && std::strcmp (value, "1") == 0;
}

} // namespace fullmachine

// Skips the current test for `reason`, or fails it where the full machine is required.
// Like GTEST_SKIP and FAIL it returns from the calling function.
#define PELORIN_SKIP_UNLESS_REQUIRED(reason)                                                   \
    do                                                                                         \
    {                                                                                          \
        if (fullmachine::required())                                                           \
            FAIL() << reason << " (PELORIN_REQUIRE_FULL_MACHINE=1 makes this a failure)";      \
        GTEST_SKIP() << reason;                                                                \
    } while (false)
