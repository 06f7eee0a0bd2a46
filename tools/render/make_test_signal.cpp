// pelorin_make_test_signal OUT.f32 [SECONDS] : a 110 Hz sine at half scale, 48 kHz,
// raw little-endian float32, for trying the render tool.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

// Computes the whole signal in memory and writes it in one go, one second long unless a length is
// given.
int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf (stderr, "usage: pelorin_make_test_signal OUT.f32 [SECONDS]\n");
        return 1;
    }
    const double seconds = argc == 3 ? std::atof (argv[2]) : 1.0;
    // atof gives 0 for text that is no number, which fails this test, and the negated form also
    // rejects NaN.
    if (! (seconds > 0.0 && seconds <= 3600.0))
    {
        std::fprintf (stderr, "pelorin_make_test_signal: SECONDS must be above 0 and at most 3600\n");
        return 1;
    }
    const double rate = 48000.0;
    // The count is cut to whole samples: 0.5 seconds give 24000, and the limit of 3600 seconds
    // gives 172800000.
    std::vector<float> samples (static_cast<size_t> (seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 110.0 * static_cast<double> (i) / rate));
    std::ofstream out (argv[1], std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    if (! out)
    {
        std::fprintf (stderr, "pelorin_make_test_signal: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
