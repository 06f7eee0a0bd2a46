// JUCE's FFT (juce::dsp::FFT, under the impulse slots' juce::dsp::Convolution) on kissfft.
//
// Without a fast FFT configured, JUCE's dsp module falls back to its own portable FFT,
// which does a real transform as a complex one of the full size. Built with
// JUCE_DSP_USE_STATIC_FFTW, the module instead plans and runs every transform through
// seven FFTW entry points that it expects the program to link (juce_FFT.cpp). This file
// provides exactly those seven on kissfft: a BSD-licensed library packaged by Debian
// (libkissfft-dev), plain C with no code chosen at build time for a particular processor.
// FFTW itself is licensed under the GPL, which would bind the whole plug-in to it.
//
// The conventions are FFTW's, which JUCE relies on: forward transforms use e^(-i...),
// inverse ones e^(+i...), neither is scaled (JUCE scales the inverse by 1/n), a real
// forward transform writes n/2 + 1 bins, a real inverse reads n/2 + 1 bins and ignores
// the imaginary parts of the first and the last, and JUCE runs the real transforms in
// place. kissfft matches all of that; its real transforms copy their input into the
// plan's own work buffer before writing, so in place is safe, and a complex transform in
// place goes through a buffer the plan allocates when it is made. Planning allocates;
// running a plan never does.
//
// The entry points have the types of the function pointers JUCE calls them through
// (FFTWImpl::Symbols), not the looser ones JUCE declares them with: a call through a pointer
// of another function type is undefined behaviour, and clang's -fsanitize=function stops it.
// Those types name JUCE's plan handle, FFTWImpl::FFTWPlan, which JUCE only declares: its
// enclosing class is declared here with that member alone (no data, no virtual function, so
// nothing of it is emitted), and this file defines the handle as its own plan.
//
// The functions are hidden: the plug-in neither exports FFTW's names nor lets a host's
// own FFTW take their place.

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#define PELORIN_FFT_ENTRY extern "C" __attribute__ ((visibility ("hidden")))

namespace juce::dsp
{
struct FFTWImpl
{
    struct FFTWPlan;
};
} // namespace juce::dsp

using Plan = juce::dsp::FFTWImpl::FFTWPlan;
using Complex = std::complex<float>;

struct juce::dsp::FFTWImpl::FFTWPlan
{
    enum class Kind
    {
        complexTransform,
        realForward,
        realInverse
    };

    Kind kind = Kind::complexTransform;
    int size = 0;
    kiss_fft_cfg complexConfig = nullptr;
    kiss_fftr_cfg realConfig = nullptr;
    // The input of a complex transform done in place.
    std::vector<kiss_fft_cpx> scratch;

    ~FFTWPlan()
    {
        kiss_fft_free (complexConfig);
        kiss_fftr_free (realConfig);
    }
};

// kissfft's complex number is laid out as std::complex<float> is (real, then imaginary).
static_assert (sizeof (kiss_fft_cpx) == sizeof (Complex) && alignof (kiss_fft_cpx) == alignof (Complex));

namespace
{

// A size below 2 is computed here (kissfft's real transforms need an even size).
Plan* makePlan (unsigned size, Plan::Kind kind, bool inverse)
{
    if (size < 1 || size > (unsigned) std::numeric_limits<int>::max())
        return nullptr;

    auto plan = std::make_unique<Plan>();
    plan->kind = kind;
    plan->size = (int) size;

    if (size >= 2)
    {
        if (kind == Plan::Kind::complexTransform)
        {
            plan->complexConfig = kiss_fft_alloc ((int) size, inverse ? 1 : 0, nullptr, nullptr);
            plan->scratch.resize (size);
        }
        else
        {
            plan->realConfig = kiss_fftr_alloc ((int) size, inverse ? 1 : 0, nullptr, nullptr);
        }

        if (plan->complexConfig == nullptr && plan->realConfig == nullptr)
            throw std::bad_alloc();
    }

    return plan.release();
}

// The plan when it is one of that kind, else null.
Plan* planOfKind (Plan* plan, Plan::Kind kind) noexcept
{
    return plan != nullptr && plan->kind == kind ? plan : nullptr;
}

} // namespace

PELORIN_FFT_ENTRY Plan* fftwf_plan_dft_1d (unsigned size, Complex*, Complex*, int sign, unsigned)
{
    return makePlan (size, Plan::Kind::complexTransform, sign > 0);
}

PELORIN_FFT_ENTRY Plan* fftwf_plan_dft_r2c_1d (unsigned size, float*, Complex*, unsigned)
{
    return makePlan (size, Plan::Kind::realForward, false);
}

PELORIN_FFT_ENTRY Plan* fftwf_plan_dft_c2r_1d (unsigned size, Complex*, float*, unsigned)
{
    return makePlan (size, Plan::Kind::realInverse, true);
}

PELORIN_FFT_ENTRY void fftwf_destroy_plan (Plan* plan)
{
    delete plan;
}

// A plan of another kind, or none, does nothing; a size below 2 is a copy.
PELORIN_FFT_ENTRY void fftwf_execute_dft (Plan* anyPlan, const Complex* input, Complex* output)
{
    auto* in = reinterpret_cast<const kiss_fft_cpx*> (input);
    auto* out = reinterpret_cast<kiss_fft_cpx*> (output);
    auto* plan = planOfKind (anyPlan, Plan::Kind::complexTransform);

    if (plan == nullptr || plan->size < 2)
    {
        if (plan != nullptr)
            out[0] = in[0];

        return;
    }

    if (in == out)
    {
        std::copy (in, in + plan->size, plan->scratch.begin());
        in = plan->scratch.data();
    }

    kiss_fft (plan->complexConfig, in, out);
}

PELORIN_FFT_ENTRY void fftwf_execute_dft_r2c (Plan* anyPlan, float* input, Complex* output)
{
    auto* out = reinterpret_cast<kiss_fft_cpx*> (output);

    if (auto* plan = planOfKind (anyPlan, Plan::Kind::realForward); plan != nullptr && plan->size >= 2)
        kiss_fftr (plan->realConfig, input, out);
    else if (plan != nullptr)
        out[0] = { input[0], 0.0f };
}

PELORIN_FFT_ENTRY void fftwf_execute_dft_c2r (Plan* anyPlan, Complex* input, float* output)
{
    auto* in = reinterpret_cast<const kiss_fft_cpx*> (input);

    if (auto* plan = planOfKind (anyPlan, Plan::Kind::realInverse); plan != nullptr && plan->size >= 2)
        kiss_fftri (plan->realConfig, in, output);
    else if (plan != nullptr)
        output[0] = in[0].r;
}
