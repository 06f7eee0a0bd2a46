#pragma once

// A gain or mix that moves to a new target in a fixed number of equal steps and ends
// exactly on it. Every smoothed gain of the rig's chain is one: a change of target in the
// middle of a ramp starts a fresh ramp from wherever the value is.

#include "ApproximatelyEqual.h"

namespace Karvo::Pelorin
{

class LinearRamp
{
public:
    // The value starts (and stays) at `initialValue` with no ramp length.
    explicit LinearRamp (double initialValue = 1.0) noexcept
        : current (initialValue), target (initialValue)
    {
    }

    // Length of the following ramps; 0 or less makes every change a jump. [any thread] (audio stopped)
    void setStepsToTarget (int steps) noexcept { stepsToTarget = steps; }

    int getStepsToTarget() const noexcept { return stepsToTarget; }

    // Current value and target become `value`, with no ramp under way. [audio thread] (or any thread while audio is stopped)
    void jumpTo (double value) noexcept
    {
        current = value;
        target = value;
        remaining = 0;
        step = 0.0;
    }

    // Heads for `newTarget` over the ramp length; a target approximately equal to the
    // present one changes nothing. [audio thread]
    void setTarget (double newTarget) noexcept
    {
        if (approximatelyEqual (newTarget, target))
            return;

        if (stepsToTarget <= 0)
        {
            jumpTo (newTarget);
            return;
        }

        target = newTarget;
        remaining = stepsToTarget;
        step = (target - current) / static_cast<double> (remaining);
    }

    // The value of the next sample; the last step lands exactly on the target. [audio thread]
    double getNextValue() noexcept
    {
        if (remaining <= 0)
            return target;

        --remaining;
        current = remaining == 0 ? target : current + step;
        return current;
    }

    // The value that `numSamples` calls of getNextValue would end on. [audio thread]
    double getValueAfter (int numSamples) const noexcept
    {
        return remaining <= numSamples ? target : current + static_cast<double> (numSamples) * step;
    }

    // Advances the ramp by `numSamples` samples. [audio thread]
    void skip (int numSamples) noexcept
    {
        // The last step lands on the target exactly, so a skip past it needs no steps.
        if (numSamples >= remaining)
        {
            remaining = 0;
            current = target;
            return;
        }

        for (int n = 0; n < numSamples; ++n)
            getNextValue();
    }

    // Steps left until the value reaches its target; 0 when settled. [audio thread]
    int getRemainingSteps() const noexcept { return remaining > 0 ? remaining : 0; }

    double getCurrentValue() const noexcept { return remaining > 0 ? current : target; }
    double getTargetValue() const noexcept { return target; }
    bool isRamping() const noexcept { return remaining > 0; }

private:
    double current;
    double target;
    int remaining = 0;
    double step = 0.0;
    int stepsToTarget = 0;
};

} // namespace Karvo::Pelorin
