// JUCE's FFT (juce::dsp::FFT, under the impulse slots' juce::dsp::Convolution) on kissfft.
//
// Without a fast FFT configured, JUCE's dsp module falls back to its own portable FFT,
// which does a real transform as a complex one of the full size. Built with
// JUCE_DSP_USE_STATIC_FFTW, the module instead plans and runs every transform through
// seven FFTW entry points that it expects the program to link (juce_FFT.cpp). This file
// provides exactly those seven, with the signatures JUCE declares, on kissfft: a
// BSD-licensed library packaged by Debian (libkissfft-dev), plain C with no code chosen
// at build time for a particular processor. FFTW itself is licensed under the GPL, which
// would bind the whole plug-in to it.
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
// The functions are hidden: the plug-in neither exports FFTW's names nor lets a host's
// own FFTW take their place.

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#define PELORIN_FFT_ENTRY extern "C" __attribute__ ((visibility ("hidden")))

namespace
{

struct Plan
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

    ~Plan()
    {
        kiss_fft_free (complexConfig);
        kiss_fftr_free (realConfig);
    }
};

// A size below 2 is computed here (kissfft's real transforms need an even size).
Plan* makePlan (int size, Plan::Kind kind, bool inverse)
{
    if (size < 1)
        return nullptr;

    auto plan = std::make_unique<Plan>();
    plan->kind = kind;
    plan->size = size;

    if (size >= 2)
    {
        if (kind == Plan::Kind::complexTransform)
        {
            plan->complexConfig = kiss_fft_alloc (size, inverse ? 1 : 0, nullptr, nullptr);
            plan->scratch.resize (static_cast<size_t> (size));
        }
        else
        {
            plan->realConfig = kiss_fftr_alloc (size, inverse ? 1 : 0, nullptr, nullptr);
        }

        if (plan->complexConfig == nullptr && plan->realConfig == nullptr)
            throw std::bad_alloc();
    }

    return plan.release();
}

// The plan behind JUCE's handle when it is one of that kind, else null.
Plan* planOfKind (void* opaquePlan, Plan::Kind kind) noexcept
{
    auto* plan = static_cast<Plan*> (opaquePlan);
    return plan != nullptr && plan->kind == kind ? plan : nullptr;
}

} // namespace

PELORIN_FFT_ENTRY void* fftwf_plan_dft_1d (int size, void*, void*, int sign, int)
{
    return makePlan (size, Plan::Kind::complexTransform, sign > 0);
}

PELORIN_FFT_ENTRY void* fftwf_plan_dft_r2c_1d (int size, void*, void*, int)
{
    return makePlan (size, Plan::Kind::realForward, false);
}

PELORIN_FFT_ENTRY void* fftwf_plan_dft_c2r_1d (int size, void*, void*, int)
{
    return makePlan (size, Plan::Kind::realInverse, true);
}

PELORIN_FFT_ENTRY void fftwf_destroy_plan (void* plan)
{
    delete static_cast<Plan*> (plan);
}

// A plan of another kind, or none, does nothing; a size below 2 is a copy.
PELORIN_FFT_ENTRY void fftwf_execute_dft (void* opaquePlan, void* input, void* output)
{
    auto* in = static_cast<const kiss_fft_cpx*> (input);
    auto* out = static_cast<kiss_fft_cpx*> (output);
    auto* plan = planOfKind (opaquePlan, Plan::Kind::complexTransform);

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

PELORIN_FFT_ENTRY void fftwf_execute_dft_r2c (void* opaquePlan, void* input, void* output)
{
    auto* in = static_cast<const float*> (input);
    auto* out = static_cast<kiss_fft_cpx*> (output);

    if (auto* plan = planOfKind (opaquePlan, Plan::Kind::realForward); plan != nullptr && plan->size >= 2)
        kiss_fftr (plan->realConfig, in, out);
    else if (plan != nullptr)
        out[0] = { in[0], 0.0f };
}

PELORIN_FFT_ENTRY void fftwf_execute_dft_c2r (void* opaquePlan, void* input, void* output)
{
    auto* in = static_cast<const kiss_fft_cpx*> (input);
    auto* out = static_cast<float*> (output);

    if (auto* plan = planOfKind (opaquePlan, Plan::Kind::realInverse); plan != nullptr && plan->size >= 2)
        kiss_fftri (plan->realConfig, in, out);
    else if (plan != nullptr)
        out[0] = in[0].r;
}
