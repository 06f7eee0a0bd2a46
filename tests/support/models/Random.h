#pragma once

#include <cstdint>
#include <random>

namespace testmodels
{
// Seeded pseudo-random numbers that are the same on every platform: the
// Mersenne Twister's output sequence is fixed by the C++ standard, and the
// conversion to a uniform value is done here rather than by a library
// distribution (whose algorithm the standard leaves open).
class Random
{
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // The next raw 32-bit output.
    std::uint32_t nextBits() { return static_cast<std::uint32_t>(engine_()); }
    // Uniform in [0, 1) on a grid of 2^-24 (exact in float).
    double unit() { return static_cast<double>(nextBits() >> 8) * (1.0 / 16777216.0); }
    // Uniform in [low, high).
    double uniform(double low, double high) { return low + (high - low) * unit(); }

private:
    std::mt19937 engine_;
};

// A stable 32-bit seed from a name (FNV-1a).
std::uint32_t seedFromName(const char* name);
} // namespace testmodels
