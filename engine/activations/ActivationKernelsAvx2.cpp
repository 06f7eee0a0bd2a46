// AVX2/FMA variants of the element-wise activations, handed out by
// engine/kernels/WideKernels.cpp once the CPU has reported AVX2 and FMA. Each function
// carries its own target attribute and uses intrinsics and plain loops alone (no Eigen,
// no library inline code), so nothing compiled for AVX2 can be merged into code that
// runs on the baseline. The functions themselves are in ActivationFunctorsAvx2.h.

#include "ActivationFunctorsAvx2.h"

#include "engine/kernels/Avx2Kernels.h"

#if PELORIN_HAS_AVX2_KERNELS

#define PELORIN_AVX2 __attribute__ ((target ("avx2,fma")))

namespace nam::kernels
{
namespace
{
using namespace nam::activations;

// Lanes below count are true in the mask.
PELORIN_AVX2_INLINE __m256i first_lanes (int64_t count)
{
    return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (static_cast<int> (count)), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
}

// Applies function to every vector of eight and to the tail through a masked load and store.
template <typename Function>
PELORIN_AVX2_INLINE void map_in_place (float* data, int64_t count, Function function)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (data + i, function (_mm256_loadu_ps (data + i)));
    if (i < count)
    {
        const __m256i mask = first_lanes (count - i);
        _mm256_maskstore_ps (data + i, mask, function (_mm256_maskload_ps (data + i, mask)));
    }
}

// The same, adding each result into sum as it goes.
template <typename Function>
PELORIN_AVX2_INLINE void map_and_accumulate (float* data, int64_t count, float* sum, Function function)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 y = function (_mm256_loadu_ps (data + i));
        _mm256_storeu_ps (data + i, y);
        _mm256_storeu_ps (sum + i, _mm256_add_ps (_mm256_loadu_ps (sum + i), y));
    }
    if (i < count)
    {
        const __m256i mask = first_lanes (count - i);
        const __m256 y = function (_mm256_maskload_ps (data + i, mask));
        _mm256_maskstore_ps (data + i, mask, y);
        _mm256_maskstore_ps (sum + i, mask, _mm256_add_ps (_mm256_maskload_ps (sum + i, mask), y));
    }
}

template <typename Function>
PELORIN_AVX2_INLINE void map_with (float* data, int64_t count, float* sum, Function function)
{
    if (sum != nullptr)
        map_and_accumulate (data, count, sum, function);
    else
        map_in_place (data, count, function);
}
} // namespace

PELORIN_AVX2 void activate_and_accumulate_avx2 (FusedActivation activation, const float* q, float* data, int64_t count, float* sum)
{
    switch (activation)
    {
        case FusedActivation::tanh: map_with (data, count, sum, Tanh {}); break;
        case FusedActivation::sigmoid: map_with (data, count, sum, Sigmoid {}); break;
        case FusedActivation::silu: map_with (data, count, sum, Silu {}); break;
        case FusedActivation::fast_tanh: map_with (data, count, sum, FastTanh {}); break;
        case FusedActivation::softsign: map_with (data, count, sum, Softsign {}); break;
        case FusedActivation::relu: map_with (data, count, sum, Relu {}); break;
        case FusedActivation::leaky_relu: map_with (data, count, sum, LeakyRelu { _mm256_set1_ps (q[0]) }); break;
        case FusedActivation::hard_tanh: map_with (data, count, sum, HardTanh {}); break;
        case FusedActivation::hard_swish: map_with (data, count, sum, HardSwish {}); break;
        case FusedActivation::leaky_hard_tanh:
            map_with (data, count, sum, LeakyHardTanh { _mm256_set1_ps (q[0]), _mm256_set1_ps (q[1]), _mm256_set1_ps (q[2]), _mm256_set1_ps (q[3]) });
            break;
    }
}

PELORIN_AVX2 void tanh_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, Tanh {});
}

PELORIN_AVX2 void sigmoid_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, Sigmoid {});
}

PELORIN_AVX2 void silu_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, Silu {});
}

PELORIN_AVX2 void fast_tanh_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, FastTanh {});
}

PELORIN_AVX2 void softsign_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, Softsign {});
}

PELORIN_AVX2 void relu_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, Relu {});
}

PELORIN_AVX2 void leaky_relu_avx2 (float* data, int64_t count, float negative_slope)
{
    map_in_place (data, count, LeakyRelu { _mm256_set1_ps (negative_slope) });
}

PELORIN_AVX2 void hard_tanh_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, HardTanh {});
}

PELORIN_AVX2 void hard_swish_avx2 (float* data, int64_t count)
{
    map_in_place (data, count, HardSwish {});
}

PELORIN_AVX2 void leaky_hard_tanh_avx2 (float* data, int64_t count, float min_val, float max_val, float min_slope, float max_slope)
{
    map_in_place (data, count,
                  LeakyHardTanh { _mm256_set1_ps (min_val), _mm256_set1_ps (max_val), _mm256_set1_ps (min_slope), _mm256_set1_ps (max_slope) });
}

} // namespace nam::kernels

#endif
