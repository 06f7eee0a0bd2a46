/*
 * Prices a model's warm-up in saturating 64-bit arithmetic and throws when it passes the limit. A
 * per-frame cost is multiplied by the frame count, and a sum or product that overflows becomes
 * UINT64_MAX, so an enormous model compares as too expensive instead of wrapping round to a small
 * figure.
 */
#include "WarmUpWork.h"

#include <stdexcept>
#include <string>

namespace nam
{

std::uint64_t frame_multiply_adds (std::uint64_t weights, std::uint64_t layer_steps, std::uint64_t nested)
{
    std::uint64_t steps = 0, total = 0;
    if (__builtin_mul_overflow (layer_steps, layer_step_multiply_adds, &steps) || __builtin_add_overflow (weights, steps, &total)
        || __builtin_add_overflow (total, nested, &total))
        return UINT64_MAX;
    return total;
}

std::uint64_t warm_up_multiply_adds (std::uint64_t frames, std::uint64_t multiply_adds_per_frame)
{
    std::uint64_t product = 0;
    // A per-frame cost already at UINT64_MAX stays there for one or more frames; zero frames give
    // 0.
    return __builtin_mul_overflow (frames, multiply_adds_per_frame, &product) ? UINT64_MAX : product;
}

std::uint64_t check_warm_up_work (std::uint64_t frames, std::uint64_t multiply_adds_per_frame)
{
    const auto work = warm_up_multiply_adds (frames, multiply_adds_per_frame);
    // Work of exactly the limit still passes.
    if (work > max_warm_up_multiply_adds)
        throw std::runtime_error ("Model warm-up needs more than " + std::to_string (max_warm_up_multiply_adds / 1000000)
                                  + " million multiply-adds.");
    return work;
}

} // namespace nam
