#pragma once

// Plays a tone into a sink from a thread of its own, the way an audio callback would:
// an optional burst first (so that the detector's window fills at once), then one block
// per block period. Frequency and silence can be changed while it runs, without a jump
// in the tone's phase.

#include "ToneSignals.h"

#include <atomic>
#include <functional>
#include <thread>

namespace tunertest
{

class ToneFeeder
{
public:
    using Sink = std::function<void (const double* samples, int numSamples)>;

    ToneFeeder (Sink sink, double sampleRate, double frequencyHz, Waveform waveform = Waveform::sine, int blockSize = 480);
    ~ToneFeeder();

    void start (int burstSamples = 8192);
    void stop();

    void setFrequency (double frequencyHz) { frequency.store (frequencyHz); }
    void setSilent (bool shouldBeSilent) { silent.store (shouldBeSilent); }

private:
    void play (int burstSamples);

    Sink sink;
    double sampleRate;
    int blockSize;
    ToneGenerator generator;
    std::atomic<double> frequency;
    std::atomic<bool> silent { false };
    std::atomic<bool> running { false };
    std::thread thread;
};

} // namespace tunertest
