// JUCE's FFT as the program builds it (its FFTW entry points answered by kissfft, see
// loader/KissFftForJuce.cpp) against a direct DFT in double precision: the real and the
// complex transforms, both directions, every size the convolution can ask for and the
// smallest ones.

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{

using Complex = std::complex<double>;

std::vector<Complex> directTransform (const std::vector<Complex>& input, bool inverse)
{
    const size_t n = input.size();
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<Complex> output (n);

    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            output[k] += input[j] * std::polar (1.0, sign * 2.0 * juce::MathConstants<double>::pi * double ((j * k) % n) / double (n));

    return output;
}

std::vector<Complex> noise (size_t n, int seed, bool real)
{
    juce::Random random (seed);
    std::vector<Complex> samples (n);

    for (auto& sample : samples)
        sample = { random.nextDouble() * 2.0 - 1.0, real ? 0.0 : random.nextDouble() * 2.0 - 1.0 };

    return samples;
}

// Single-precision transforms of this size stay within this of the direct one.
double toleranceFor (size_t n)
{
    return 1e-5 * std::sqrt (double (n)) * std::log2 (double (n) + 1.0) + 1e-6;
}

TEST (JuceFftTest, RealTransformsMatchTheDirectTransformBothWays)
{
    for (int order = 0; order <= 11; ++order)
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        juce::dsp::FFT fft (order);
        const auto n = (size_t) fft.getSize();
        const auto input = noise (n, order + 1, true);
        const auto expected = directTransform (input, false);

        std::vector<float> data (2 * n);

        for (size_t i = 0; i < n; ++i)
            data[i] = (float) input[i].real();

        fft.performRealOnlyForwardTransform (data.data());

        // Every bin, the negative frequencies as the conjugates JUCE fills in.
        for (size_t k = 0; k < n; ++k)
        {
            ASSERT_NEAR (data[2 * k], expected[k].real(), toleranceFor (n)) << "bin " << k;
            ASSERT_NEAR (data[2 * k + 1], expected[k].imag(), toleranceFor (n)) << "bin " << k;
        }

        fft.performRealOnlyInverseTransform (data.data());

        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR (data[i], input[i].real(), toleranceFor (n)) << "sample " << i;
    }
}

TEST (JuceFftTest, ComplexTransformsMatchTheDirectTransformInAndOutOfPlace)
{
    for (int order = 0; order <= 10; ++order)
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        juce::dsp::FFT fft (order);
        const auto n = (size_t) fft.getSize();
        const auto input = noise (n, 50 + order, false);

        for (const bool inverse : { false, true })
        {
            auto expected = directTransform (input, inverse);

            if (inverse)
                for (auto& value : expected)
                    value /= double (n);

            std::vector<std::complex<float>> in (n), out (n);

            for (size_t i = 0; i < n; ++i)
                in[i] = { (float) input[i].real(), (float) input[i].imag() };

            fft.perform (in.data(), out.data(), inverse);
            // In place too: the output overwrites the input it reads.
            fft.perform (in.data(), in.data(), inverse);

            for (size_t k = 0; k < n; ++k)
            {
                ASSERT_NEAR (out[k].real(), expected[k].real(), toleranceFor (n)) << (inverse ? "inverse" : "forward") << " bin " << k;
                ASSERT_NEAR (out[k].imag(), expected[k].imag(), toleranceFor (n)) << (inverse ? "inverse" : "forward") << " bin " << k;
                ASSERT_EQ (in[k], out[k]) << "in place, bin " << k;
            }
        }
    }
}

} // namespace
