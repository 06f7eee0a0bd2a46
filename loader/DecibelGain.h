#pragma once

// Decibels to linear gain, as every gain knob and level of the program reads them: silent
// at or below a floor (-100 dB unless the caller has its own), and silent for a value
// that is not a number.

#include <cmath>

namespace Karvo::Pelorin
{

inline constexpr double silentDecibels = -100.0;

// 10^(decibels / 20), or 0 at or below floorDecibels. [any thread]
inline double gainFromDecibels (double decibels, double floorDecibels = silentDecibels) noexcept
{
    return decibels > floorDecibels ? std::pow (10.0, decibels / 20.0) : 0.0;
}

} // namespace Karvo::Pelorin
