/*
 * Keeps the table of wide kernels in effect behind one atomic pointer, so that a reader needs a
 * single load. The pointer follows from two other atomics, the level and the fused switch: each
 * setter stores its own value first and then works the pointer out again from both. The first use
 * starts from the detected level with the fused kernels on.
 */
#include "WideKernels.h"

#include "Avx2Kernels.h"
#include "CpuFeatures.h"

#include <atomic>

namespace nam::kernels
{
namespace
{
const WideKernels* avx2_table (bool fused)
{
#if PELORIN_HAS_AVX2_KERNELS
    // The entries are matched to the fields of WideKernels by position. Several neighbours share
    // one signature, so two swapped entries would still compile.
    static const WideKernels table {
        &pointwise_sum_avx2,
        &layer_frames_avx2,
        &fused_layer_avx2,
        &classic_frame_network_avx2,
        &classic_block_network_avx2,
        &activate_and_accumulate_avx2,
        &copy_avx2,
        &tanh_avx2,
        &sigmoid_avx2,
        &silu_avx2,
        &fast_tanh_avx2,
        &softsign_avx2,
        &relu_avx2,
        &leaky_relu_avx2,
        &hard_tanh_avx2,
        &hard_swish_avx2,
        &leaky_hard_tanh_avx2,
    };
    // Both tables are built on the first call, so switching later only changes which address is
    // handed out.
    static const WideKernels unfused = [] {
        WideKernels copy = table;
        copy.fused_layer = nullptr;
        copy.classic_frame_network = nullptr;
        copy.classic_block_network = nullptr;
        return copy;
    }();
    return fused ? &table : &unfused;
#else
    (void) fused;
    return nullptr;
#endif
}

std::atomic<bool>& fused_in_effect()
{
    static std::atomic<bool> fused { true };
    return fused;
}

const WideKernels* table_for (KernelLevel level)
{
    return level == KernelLevel::avx2_fma ? avx2_table (fused_in_effect().load()) : nullptr;
}

std::atomic<KernelLevel>& level_in_effect()
{
    static std::atomic<KernelLevel> level { detected_kernel_level() };
    return level;
}

std::atomic<const WideKernels*>& kernels_in_effect()
{
    static std::atomic<const WideKernels*> kernels { table_for (level_in_effect().load()) };
    return kernels;
}
// Detected while the library loads, so that no audio thread runs the detection or the
// statics' first-use guards.
const bool detectedAtLoad = (kernels_in_effect(), true);
} // namespace

KernelLevel detected_kernel_level()
{
#if PELORIN_HAS_AVX2_KERNELS
    if (cpu_has_avx2_fma())
        return KernelLevel::avx2_fma;
#endif
    return KernelLevel::baseline;
}

KernelLevel current_kernel_level()
{
    return level_in_effect().load();
}

KernelLevel set_kernel_level_for_testing (KernelLevel level)
{
    // A request for avx2_fma on a CPU without it falls back to baseline, whose table is null.
    const KernelLevel allowed = level == KernelLevel::avx2_fma && detected_kernel_level() == KernelLevel::avx2_fma ? KernelLevel::avx2_fma
                                                                                                                    : KernelLevel::baseline;
    level_in_effect().store (allowed);
    kernels_in_effect().store (table_for (allowed));
    return allowed;
}

void set_fused_wavenet_kernels (bool enabled)
{
    fused_in_effect().store (enabled);
    // Must follow the store above, since table_for reads the switch back.
    kernels_in_effect().store (table_for (level_in_effect().load()));
}

const WideKernels* wide_kernels()
{
    return kernels_in_effect().load (std::memory_order_relaxed);
}

} // namespace nam::kernels
