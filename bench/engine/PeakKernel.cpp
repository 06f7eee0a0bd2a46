/*
 * Times a loop of multiply-adds over twelve vector accumulators and turns the best run into FLOP
 * per second. A CPU check at run time picks the AVX2 or the SSE kernel, and the same check
 * supplies the reported name. The first request pays for the measurement; later ones get the
 * stored figure.
 */
#include "PeakKernel.h"

#include <chrono>
#include <immintrin.h>

namespace bench
{
namespace
{
// Twelve independent accumulators hide the FMA latency (4 cycles, 2 ports on Zen 3).
__attribute__ ((target ("avx2,fma"), noinline)) float fmaKernelAvx2 (long iterations)
{
    // Call only after hasAvx2Fma() says yes: the target attribute compiles these instructions
    // whatever the build flags, and a CPU lacking them would fault.
    __m256 a[12];
    for (int i = 0; i < 12; ++i)
        a[i] = _mm256_set1_ps (0.001f * static_cast<float> (i));
    // x just below 1 and a tiny y pull every accumulator towards about 0.1, so long runs neither
    // overflow nor sink into slow denormals.
    const __m256 x = _mm256_set1_ps (0.999999f), y = _mm256_set1_ps (1e-7f);
    for (long n = 0; n < iterations; ++n)
        for (int i = 0; i < 12; ++i)
            a[i] = _mm256_fmadd_ps (a[i], x, y);
    // Summing all twelve makes each one count towards the result, so none can be optimised away.
    __m256 sum = a[0];
    for (int i = 1; i < 12; ++i)
        sum = _mm256_add_ps (sum, a[i]);
    float out[8];
    _mm256_storeu_ps (out, sum);
    return out[0];
}

__attribute__ ((noinline)) float mulAddKernelSse (long iterations)
{
    __m128 a[12];
    for (int i = 0; i < 12; ++i)
        a[i] = _mm_set1_ps (0.001f * static_cast<float> (i));
    const __m128 x = _mm_set1_ps (0.999999f), y = _mm_set1_ps (1e-7f);
    for (long n = 0; n < iterations; ++n)
        for (int i = 0; i < 12; ++i)
            a[i] = _mm_add_ps (_mm_mul_ps (a[i], x), y);
    __m128 sum = a[0];
    for (int i = 1; i < 12; ++i)
        sum = _mm_add_ps (sum, a[i]);
    return _mm_cvtss_f32 (sum);
}

bool hasAvx2Fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// A volatile store keeps the compiler from dropping the kernel calls.
volatile float sink;

double measure()
{
    const bool wide = hasAvx2Fma();
    // Accumulators times lanes times 2 FLOP: 192 per iteration for AVX2, 96 for SSE.
    const double flopsPerIteration = wide ? 12.0 * 8.0 * 2.0 : 12.0 * 4.0 * 2.0;
    const long iterations = 20'000'000;
    double best = 0.0;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto start = std::chrono::steady_clock::now();
        sink = wide ? fmaKernelAvx2 (iterations) : mulAddKernelSse (iterations);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const double rate = flopsPerIteration * static_cast<double> (iterations) / seconds;
        // Interruptions only slow a run down, so the fastest of the five is closest to the peak.
        if (rate > best)
            best = rate;
    }
    return best;
}
} // namespace

double peakFlopsPerSecond()
{
    static const double peak = measure();
    return peak;
}

const char* peakKernelName()
{
    return hasAvx2Fma() ? "avx2+fma" : "sse";
}

} // namespace bench
