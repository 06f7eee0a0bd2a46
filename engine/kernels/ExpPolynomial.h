#pragma once

// The exp approximation every vector kernel uses: exp(x) = 2^n * exp(r) with
// n = round(x / ln 2) and r = x - n ln 2, subtracted in two parts (the high part has few
// enough bits that n times it is exact), then a degree-7 polynomial for exp(r) on
// |r| <= ln 2 / 2:
//   exp(r) ~ 1 + r + r^2 (c0 r^5 + c1 r^4 + c2 r^3 + c3 r^2 + c4 r + c5).
// Each instruction set evaluates it in its own way (with or without fused multiply-add),
// from these constants.

namespace nam::kernels::exp_polynomial
{

inline constexpr float log2_e = 1.44269504088896341f;
inline constexpr float ln2_high = 0.693359375f;
inline constexpr float ln2_low = -2.12194440e-4f;

inline constexpr int coefficient_count = 6;
inline constexpr float coefficients[coefficient_count] = {
    1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f,
};

} // namespace nam::kernels::exp_polynomial
