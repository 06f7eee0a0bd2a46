#pragma once

#include "reference/Signal.h"

namespace reference
{
// A model of the reference implementation. It has no running state: `process`
// always starts from the model's initial state (every history silent, LSTM
// states as stored in the file) and runs the whole signal at once.
class Model
{
public:
    virtual ~Model() = default;

    // Runs `input` (inChannels() channels of equal length) and returns outChannels()
    // channels of the same length; throws std::invalid_argument for a wrong channel count.
    Signal process(const Signal& input) const;

    virtual int inChannels() const = 0;
    virtual int outChannels() const = 0;
    // Frames the output at t depends on (t - receptiveField() + 1 .. t); 0 when the
    // memory is unbounded (a recurrent state).
    virtual int receptiveField() const = 0;
    // What the engine's warm_up_sample_count() must report for this model.
    virtual int warmUpSampleCount() const = 0;
    // The file's "sample_rate", or -1 when it states none.
    double expectedSampleRate() const { return expectedSampleRate_; }

protected:
    explicit Model(double expectedSampleRate) : expectedSampleRate_(expectedSampleRate) {}
    virtual Signal run(const Signal& input) const = 0;

private:
    double expectedSampleRate_;
};
} // namespace reference
