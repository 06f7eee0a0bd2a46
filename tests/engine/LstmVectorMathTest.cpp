// The LSTM's vectorised exp and tanh against the standard single-precision functions,
// on every float bit pattern and at every kernel level the CPU runs.

#include "engine/lstm/LstmKernels.h"
#include "FullMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using nam::lstm::KernelLevel;

// Distance in representable floats; +0 and -0 coincide, NaN only matches NaN.
int64_t ulpDistance (float a, float b)
{
    // A NaN on one side only gives the largest distance, so it fails whatever the tolerance.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0 : INT64_MAX;
    // Maps a float to its place on a number line: positive patterns already rise with the value,
    // negative ones are mirrored, and both zeros land on 0. The patterns of 1e-45f and -1e-45f
    // become 1 and -1, a distance of 2. 64 bits are needed because the distance between the two
    // infinities does not fit a signed 32-bit integer.
    auto ordered = [] (float f) {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        const auto magnitude = static_cast<int64_t> (bits & 0x7fffffffu);
        return (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
    };
    const int64_t difference = ordered (a) - ordered (b);
    return difference < 0 ? -difference : difference;
}

// Each error is kept with the input that caused it, so that a failure names a value to try.
struct Worst
{
    int64_t exp = 0;
    float expAt = 0.0f;
    int64_t tanh = 0;
    float tanhAt = 0.0f;
};

// Baseline comes first and the order is fixed. sweep() and the test call this separately and match
// their results by index.
std::vector<KernelLevel> levelsThisCpuRuns()
{
    std::vector<KernelLevel> levels { KernelLevel::baseline };
    if (nam::lstm::detected_kernel_level() == KernelLevel::avx2_fma)
        levels.push_back (KernelLevel::avx2_fma);
    else if (fullmachine::required())
        ADD_FAILURE() << "this CPU has no AVX2/FMA (PELORIN_REQUIRE_FULL_MACHINE=1 makes this a failure)";
    return levels;
}

// Bit patterns first .. last in steps of stride, in chunks through every level's
// kernels; the standard functions run once per pattern. One result per level.
std::vector<Worst> sweep (uint64_t first, uint64_t last, uint64_t stride)
{
    constexpr size_t chunk = 4096;
    const auto levels = levelsThisCpuRuns();
    std::vector<float> x (chunk), expected (chunk), expectedTanh (chunk), e (chunk), t (chunk);
    std::vector<Worst> worst (levels.size());
    // The counters have 64 bits because last can be 0xffffffff, where a 32-bit counter would wrap
    // to 0 and never end the loop. The step equals what the inner loop covers, 4096 * 5 = 20480
    // patterns with a stride of 5.
    for (uint64_t start = first; start <= last; start += chunk * stride)
    {
        size_t count = 0;
        for (uint64_t bits = start; bits <= last && count < chunk; bits += stride)
        {
            const auto pattern = static_cast<uint32_t> (bits);
            std::memcpy (&x[count], &pattern, sizeof pattern);
            expected[count] = std::exp (x[count]);
            expectedTanh[count] = std::tanh (x[count]);
            ++count;
        }
        for (size_t level = 0; level < levels.size(); ++level)
        {
            const auto& kernels = nam::lstm::kernels_for (levels[level]);
            kernels.exp (x.data(), e.data(), static_cast<int64_t> (count));
            kernels.tanh (x.data(), t.data(), static_cast<int64_t> (count));
            auto& w = worst[level];
            for (size_t i = 0; i < count; ++i)
            {
                const int64_t expError = ulpDistance (e[i], expected[i]);
                // The strict comparison keeps the first input that reached the worst error.
                if (expError > w.exp)
                {
                    w.exp = expError;
                    w.expAt = x[i];
                }
                const int64_t tanhError = ulpDistance (t[i], expectedTanh[i]);
                if (tanhError > w.tanh)
                {
                    w.tanh = tanhError;
                    w.tanhAt = x[i];
                }
            }
        }
    }
    return worst;
}

} // namespace

TEST (LstmVectorMath, expAndTanhStayWithinTwoUlpOfTheStandardFunctionsOnEveryFloat)
{
    // Every fifth pattern (every binade, about 1.7 million values each) keeps the suite
    // quick; PELORIN_FULL_FLOAT_SWEEP=1 checks all 2^32 (about two CPU-minutes).
    const char* full = std::getenv ("PELORIN_FULL_FLOAT_SWEEP");
#if defined(PELORIN_SANITIZED) // set by every sanitizer build, with either compiler
    // Both reduced strides are odd, so the lowest mantissa bits vary from one tested value to the
    // next. At 61 about 137500 values per binade remain.
    const uint64_t stride = full != nullptr && full[0] == '1' ? 1 : 61;
#else
    const uint64_t stride = full != nullptr && full[0] == '1' ? 1 : 5;
#endif
    // hardware_concurrency() may return 0 when the number is unknown, and the clamp turns that
    // into one thread.
    const uint64_t threads = std::clamp<uint64_t> (std::thread::hardware_concurrency(), 1, 8);
    const uint64_t span = (uint64_t { 1 } << 32) / threads;

    // Sized before the threads start, so that each worker writes its own element without a lock
    // and nothing is moved.
    std::vector<std::vector<Worst>> worst (threads);
    std::vector<std::thread> workers;
    for (uint64_t w = 0; w < threads; ++w)
    {
        const uint64_t first = w * span;
        // The last worker runs to the very end and picks up the remainder of the division: with 3
        // threads the span is 1431655765 and one pattern is left over. Each worker counts its
        // stride from its own first pattern, so in a reduced sweep the tested values depend on the
        // number of threads.
        const uint64_t last = w + 1 == threads ? 0xffffffffu : first + span - 1;
        workers.emplace_back ([&worst, w, first, last, stride] { worst[w] = sweep (first, last, stride); });
    }
    // Joining has to come before the results are read.
    for (auto& worker : workers)
        worker.join();

    const auto levels = levelsThisCpuRuns();
    for (const auto& part : worst)
        for (size_t level = 0; level < levels.size(); ++level)
        {
            const char* name = levels[level] == KernelLevel::baseline ? "baseline" : "avx2_fma";
            EXPECT_LE (part[level].exp, 2) << name << " exp at " << part[level].expAt;
            EXPECT_LE (part[level].tanh, 2) << name << " tanh at " << part[level].tanhAt;
        }
}

TEST (LstmVectorMath, specialValuesKeepTheirMeaning)
{
    const float inf = INFINITY;
    // exp(89) exceeds the largest float, and exp(-104) lies below half the smallest denormal, so
    // they become infinity and 0. 1e-45f is that smallest denormal, where tanh returns its
    // argument. tanh(9.5) differs from 1 by about 1.1e-8, less than half a float step. Eleven
    // values make one full AVX2 vector of 8 with 3 left over.
    const std::vector<float> x { 0.0f, -0.0f, inf, -inf, NAN, 89.0f, -104.0f, 1e-45f, -1e-45f, 9.5f, -9.5f };
    for (KernelLevel level : levelsThisCpuRuns())
    {
        const auto& kernels = nam::lstm::kernels_for (level);
        std::vector<float> e (x.size()), t (x.size());
        kernels.exp (x.data(), e.data(), static_cast<int64_t> (x.size()));
        kernels.tanh (x.data(), t.data(), static_cast<int64_t> (x.size()));
        EXPECT_EQ (e[0], 1.0f);
        EXPECT_EQ (e[2], inf);
        EXPECT_EQ (e[3], 0.0f);
        EXPECT_TRUE (std::isnan (e[4]));
        EXPECT_EQ (e[5], inf);
        EXPECT_EQ (e[6], 0.0f);
        // The sign is tested directly, because 0 and -0 compare equal and the sweep's distance
        // treats them as the same.
        EXPECT_TRUE (std::signbit (t[1])) << "tanh(-0) is -0";
        EXPECT_EQ (t[2], 1.0f);
        EXPECT_EQ (t[3], -1.0f);
        EXPECT_TRUE (std::isnan (t[4]));
        EXPECT_EQ (t[7], 1e-45f);
        EXPECT_EQ (t[8], -1e-45f);
        EXPECT_EQ (t[9], 1.0f);
        EXPECT_EQ (t[10], -1.0f);
    }
}
