#pragma once

// One channel of sample-rate conversion through libsoxr, set up the way the model slots
// need it: high quality (20-bit), minimum-phase response, one thread, double samples.
//
// soxr streams: every call accepts all of its input and returns whatever output is ready,
// which lags the input by the filter's look-ahead and arrives in uneven runs. The converter
// owns its output storage; what does not fit into it stays inside soxr until the next call,
// so nothing is lost. How much look-ahead and unevenness a rate pair has is measured by
// ConversionTiming, not taken from soxr_delay(), which is wrong for minimum phase.

#include <vector>

struct soxr;

namespace Karvo
{

class LowerLatencySoxrResampler
{
public:
    // [message thread] Converts from sourceRate to destinationRate; one call returns at most
    // maxOutputLength samples. Throws std::runtime_error when soxr refuses the rates.
    LowerLatencySoxrResampler (double sourceRate, double destinationRate, int maxOutputLength);
    ~LowerLatencySoxrResampler();

    LowerLatencySoxrResampler (const LowerLatencySoxrResampler&) = delete;
    LowerLatencySoxrResampler& operator= (const LowerLatencySoxrResampler&) = delete;

    // [audio thread] Takes `length` input samples and returns how many output samples are
    // ready at `output`, which points into the converter's own storage until the next call.
    // Allocates nothing once pushSilence has grown soxr's buffers for the block sizes used.
    int process (const double* input, int length, double*& output) noexcept;

    // [message thread] Feeds numSamples zeros as one block and throws away everything that
    // comes out. Puts the converter in its steady state (so the first real sample gets the
    // filter's whole response, not the cut-off start of a stream) and grows soxr's internal
    // buffers beyond anything a later block needs.
    void pushSilence (int numSamples);

    int getMaxOutputLength() const noexcept { return static_cast<int> (outputStorage.size()); }

private:
    soxr* converter = nullptr;
    std::vector<double> outputStorage;
};

} // namespace Karvo
