// The AVX2/FMA pointwise-sum kernel (PointwiseSum.h), handed out by WideKernels.cpp once
// the CPU has reported AVX2 and FMA. Every function carries its own target attribute
// and uses intrinsics and plain loops alone (no Eigen, no library inline code), so
// nothing compiled for AVX2 can be merged into code that runs on the baseline.
//
// The tiles themselves are in ConvTilesAvx2.h.

#include "Avx2Kernels.h"
#include "ConvTilesAvx2.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
PELORIN_AVX2 void pointwise_sum_avx2 (const PointwiseSum& sum)
{
    pointwise_sum_tiles (sum, nullptr);
}

// Inline vector moves: the histories take a few dozen floats per layer and block of one
// frame, where a call into the library's memmove costs more than the copy.
PELORIN_AVX2 void copy_avx2 (const float* source, float* destination, int64_t count)
{
    int64_t i = 0;
    for (; i + 32 <= count; i += 32)
    {
        const __m256 a = _mm256_loadu_ps (source + i);
        const __m256 b = _mm256_loadu_ps (source + i + 8);
        const __m256 c = _mm256_loadu_ps (source + i + 16);
        const __m256 d = _mm256_loadu_ps (source + i + 24);
        _mm256_storeu_ps (destination + i, a);
        _mm256_storeu_ps (destination + i + 8, b);
        _mm256_storeu_ps (destination + i + 16, c);
        _mm256_storeu_ps (destination + i + 24, d);
    }
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (destination + i, _mm256_loadu_ps (source + i));
    if (i < count)
    {
        const __m256i mask = lanes_below (static_cast<int> (count - i));
        _mm256_maskstore_ps (destination + i, mask, _mm256_maskload_ps (source + i, mask));
    }
}

} // namespace nam::kernels

#endif
