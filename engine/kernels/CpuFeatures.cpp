/*
 * Asks the CPU once for AVX2 and FMA through the compiler's built-ins on x86-64, and answers false
 * elsewhere.
 */
#include "CpuFeatures.h"

namespace nam::kernels
{

bool cpu_has_avx2_fma()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return supported;
#else
    return false;
#endif
}

} // namespace nam::kernels
