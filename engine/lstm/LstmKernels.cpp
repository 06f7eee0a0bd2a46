/*
 * Picks the kernel table for a level: AVX2 needs both a build that contains it and a CPU that
 * reports it, otherwise the baseline serves.
 */
#include "LstmKernels.h"

#include "engine/kernels/CpuFeatures.h"

namespace nam::lstm
{

KernelLevel detected_kernel_level()
{
    return avx2_fma_kernels() != nullptr && kernels::cpu_has_avx2_fma() ? KernelLevel::avx2_fma : KernelLevel::baseline;
}

const KernelSet& kernels_for (KernelLevel level)
{
    if (level == KernelLevel::avx2_fma && detected_kernel_level() == KernelLevel::avx2_fma)
        return *avx2_fma_kernels();
    return baseline_kernels();
}

} // namespace nam::lstm
