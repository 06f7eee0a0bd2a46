#pragma once

// The one-pole DC blocker that follows an impulse-response slot's convolution on channel 0
// (a response with an offset would otherwise push DC into the rest of the chain). Its
// corner sits at 0.25 Hz. It keeps two channel records although only channel 0 runs.

#include "OnePoleDcFilter.h"

#include <atomic>

namespace Karvo::Pelorin
{

class ImpulseDcBlocker
{
public:
    // Sets the coefficient for the rate, enables the filter and clears its memory. [message thread]
    void prepare (double sampleRate) noexcept
    {
        coefficient = OnePoleDcFilter::pole (sampleRate, 0.25);
        inputGain = OnePoleDcFilter::inputGain (coefficient);
        primingMode = 0;
        enabled = true;
        clear();
        resetRequested.store (false);
    }

    // Forgets both channels' previous samples. [message thread] (audio stopped)
    void clear() noexcept
    {
        channels[0] = {};
        channels[1] = {};
    }

    // The next block starts from cleared memory. [any thread]
    void requestReset() noexcept { resetRequested.store (true); }

    // Filters channel 0 in place. [audio thread]
    void process (double* samples, int numSamples) noexcept
    {
        if (resetRequested.exchange (false))
            clear();

        if (! enabled)
            return;

        auto& channel = channels[0];

        if (! channel.primed)
        {
            channel.primed = true;

            // Mode 0 keeps the previous input (0 after a reset) instead of taking the first sample.
            if (primingMode != 0 && numSamples > 0)
                channel.previousInput = samples[0];
        }

        OnePoleDcFilter::filter (samples, numSamples, inputGain, coefficient, channel);
    }

private:
    struct ChannelRecord
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
        bool primed = false;
    };

    ChannelRecord channels[2];
    double coefficient = 0.0;
    double inputGain = 1.0;
    int primingMode = 0;
    bool enabled = false;
    std::atomic<bool> resetRequested { true };
};

} // namespace Karvo::Pelorin
