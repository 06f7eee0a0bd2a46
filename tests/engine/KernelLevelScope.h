#pragma once

// Forces the engine's kernel level (engine/kernels/WideKernels.h) while it lives and
// restores the previous one after.

#include "engine/kernels/WideKernels.h"

namespace enginetest
{

class KernelLevelScope
{
public:
    explicit KernelLevelScope (nam::kernels::KernelLevel level)
        : previous (nam::kernels::current_kernel_level()), inEffect (nam::kernels::set_kernel_level_for_testing (level))
    {
    }
    ~KernelLevelScope() { nam::kernels::set_kernel_level_for_testing (previous); }
    KernelLevelScope (const KernelLevelScope&) = delete;
    KernelLevelScope& operator= (const KernelLevelScope&) = delete;

    // The level actually in effect (a level the CPU lacks is clamped to the baseline).
    nam::kernels::KernelLevel level() const { return inEffect; }

private:
    nam::kernels::KernelLevel previous;
    nam::kernels::KernelLevel inEffect;
};

// True when this machine runs the AVX2/FMA kernels at all.
inline bool wideKernelsAvailable()
{
    return nam::kernels::detected_kernel_level() == nam::kernels::KernelLevel::avx2_fma;
}

} // namespace enginetest
