#pragma once

// The equality test that every ramp of the rig uses before it starts a new ramp: a target
// that differs only by rounding must not restart a ramp that is under way. Relative to the
// larger magnitude (JUCE 7's own version compares against the larger signed value, which
// fails for negative numbers).

#include <algorithm>
#include <cmath>
#include <limits>

namespace Karvo::Pelorin
{

// True when a and b differ by at most the smallest normal double, or by at most the double
// epsilon times the larger of their magnitudes.
inline bool approximatelyEqual (double a, double b) noexcept
{
    const double difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
        || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

} // namespace Karvo::Pelorin
