#include "LstmKernels.h"

namespace nam::lstm
{

KernelLevel detected_kernel_level()
{
    static const KernelLevel level = [] {
        if (avx2_fma_kernels() == nullptr)
            return KernelLevel::baseline;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return KernelLevel::avx2_fma;
#endif
        return KernelLevel::baseline;
    }();
    return level;
}

const KernelSet& kernels_for (KernelLevel level)
{
    if (level == KernelLevel::avx2_fma && detected_kernel_level() == KernelLevel::avx2_fma)
        return *avx2_fma_kernels();
    return baseline_kernels();
}

} // namespace nam::lstm
