#pragma once

// The one-pole DC blocker that follows an impulse-response slot's convolution on channel 0
// (a response with an offset would otherwise push DC into the rest of the chain). Its
// corner sits at 0.25 Hz. It keeps two channel records although only channel 0 runs.

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Karvo::Pelorin
{

class ImpulseDcBlocker
{
public:
    // Sets the coefficient for the rate, enables the filter and clears its memory. [message thread]
    void prepare (double sampleRate) noexcept
    {
        const auto rate = std::max (sampleRate, 1.0);
        constexpr double twoPi = 6.283185307179586476925;
        coefficient = std::exp (-twoPi * std::min (0.49 * rate, 0.25) / rate);
        inputGain = (coefficient + 1.0) / 2.0;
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

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            auto y = inputGain * (x - channel.previousInput) + coefficient * channel.previousOutput;
            channel.previousInput = x;

            if (std::abs (y) < 1.0e-30)
                y = 0.0;

            channel.previousOutput = y;
            samples[i] = y;
        }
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
