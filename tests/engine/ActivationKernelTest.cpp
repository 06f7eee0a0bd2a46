// The wide (AVX2/FMA) activations against the portable formulas, over a dense sweep of
// float bit patterns (every 127th for the transcendental kinds, every 4099th for the
// others) plus the special values: Tanh within 2 ulp of std::tanh; Sigmoid and SiLU
// within 2 ulp of their formulas on std::exp over the whole range, also far below zero
// where exp(-x) + 1 rounds a second time and the kernels hand their lanes to the formula;
// every other kind bit for bit. A full sweep of all 2^32 patterns was run once when the
// kernels were written and found the same bounds.

#include "KernelLevelScope.h"

#include "engine/activations/Activation.h"
#include "FullMachine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace enginetest;
using json = nlohmann::json;
using nam::kernels::KernelLevel;

namespace
{
// Distance in representable floats (-0 and +0 one apart); 0 for two NaNs.
int64_t ulpDistance (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0 : std::numeric_limits<int64_t>::max();
    const auto ordered = [] (float f)
    {
        int32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits < 0 ? -static_cast<int64_t> (bits & 0x7fffffff) - 1 : static_cast<int64_t> (bits);
    };
    return std::llabs (ordered (a) - ordered (b));
}

struct UlpBound
{
    const char* config;
    uint32_t stride;
    int64_t bound;
};

// Applies the activation to the run at one level.
void applyAtLevel (KernelLevel level, nam::activations::Activation& activation, std::vector<float>& values)
{
    KernelLevelScope scope (level);
    activation.apply (values.data(), static_cast<int64_t> (values.size()));
}

class WideActivation : public testing::TestWithParam<UlpBound>
{
};
} // namespace

TEST_P (WideActivation, staysWithinItsUlpBoundOfThePortableFormula)
{
    if (! wideKernelsAvailable())
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU has no AVX2/FMA");

    const auto& bound = GetParam();
    auto activation = nam::activations::make_activation (nam::activations::parse_activation_config (json::parse (bound.config)));
    ASSERT_TRUE (activation);

    // Odd chunk lengths exercise the masked tail of the wide loop.
    constexpr size_t chunk = (1u << 20) + 5;
    std::vector<float> inputs;
    inputs.reserve (chunk);
    const float specials[] = { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(), 0.625f, -0.625f, 9.01f, 88.7f, -88.7f, -16.5f, -104.0f,
                               // One vector of eight whose lanes fall on both sides of the
                               // sigmoid's hand-over to the scalar formula.
                               -15.999999f, -16.000002f, 2.0f, -16.6f, -16.0f, -30.0f, std::numeric_limits<float>::quiet_NaN(), -17.3f };
    inputs.assign (std::begin (specials), std::end (specials));

    const auto check = [&]
    {
        std::vector<float> expected = inputs, actual = inputs;
        applyAtLevel (KernelLevel::baseline, *activation, expected);
        applyAtLevel (KernelLevel::avx2_fma, *activation, actual);
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const int64_t distance = ulpDistance (actual[i], expected[i]);
            if (distance > bound.bound)
                ADD_FAILURE() << bound.config << " at x = " << inputs[i] << ": " << actual[i] << " against " << expected[i] << ", " << distance
                              << " ulp";
        }
        inputs.clear();
        return ! ::testing::Test::HasFailure();
    };

    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += bound.stride)
    {
        float x;
        const auto pattern = static_cast<uint32_t> (bits);
        std::memcpy (&x, &pattern, sizeof x);
        inputs.push_back (x);
        if (inputs.size() == chunk && ! check())
            return;
    }
    check();
}

INSTANTIATE_TEST_SUITE_P (Kinds, WideActivation,
                          testing::Values (UlpBound { R"("Tanh")", 127, 2 },
                                           UlpBound { R"("Sigmoid")", 127, 2 },
                                           UlpBound { R"("SiLU")", 127, 2 },
                                           UlpBound { R"("Fasttanh")", 4099, 0 },
                                           UlpBound { R"("Softsign")", 4099, 0 },
                                           UlpBound { R"("ReLU")", 4099, 0 },
                                           UlpBound { R"("Hardtanh")", 4099, 0 },
                                           UlpBound { R"("Hardswish")", 4099, 0 },
                                           UlpBound { R"({"type": "LeakyReLU", "negative_slope": 0.2})", 4099, 0 },
                                           UlpBound { R"({"type": "LeakyHardtanh", "min_val": -0.5, "max_val": 0.25, "min_slope": 0.1, "max_slope": 0.05})",
                                                      4099, 0 }),
                          [] (const testing::TestParamInfo<UlpBound>& info)
                          {
                              std::string name;
                              for (const char* c = info.param.config; *c != '\0' && *c != ','; ++c)
                                  if (std::isalnum (static_cast<unsigned char> (*c)))
                                      name += *c;
                              return name;
                          });
