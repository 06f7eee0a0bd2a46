/*
 * Plays a generated tone into a sink from its own thread, paced to real time. The setters only
 * store atomics, which play copies into the generator before each block, so while the thread runs
 * nothing else touches the generator.
 */
#include "ToneFeeder.h"

#include <chrono>
#include <vector>

namespace tunertest
{

ToneFeeder::ToneFeeder (Sink destination, double rate, double frequencyHz, Waveform waveform, int samplesPerBlock)
    : sink (std::move (destination)),
      sampleRate (rate),
      blockSize (samplesPerBlock),
      generator (rate, frequencyHz, waveform),
      frequency (frequencyHz)
{
}

ToneFeeder::~ToneFeeder()
{
    stop();
}

void ToneFeeder::start (int burstSamples)
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier run
    // is joined first.
    stop();
    running.store (true);
    thread = std::thread ([this, burstSamples] { play (burstSamples); });
}

void ToneFeeder::stop()
{
    running.store (false);
    if (thread.joinable())
        thread.join();
}

void ToneFeeder::play (int burstSamples)
{
    const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate);
    auto due = std::chrono::steady_clock::now();

    std::vector<double> burst (static_cast<size_t> (burstSamples));
    generator.fill (burst.data(), burstSamples);
    if (burstSamples > 0)
        sink (burst.data(), burstSamples);

    std::vector<double> block (static_cast<size_t> (blockSize));

    while (running.load())
    {
        generator.setFrequency (frequency.load());
        generator.setSilent (silent.load());
        generator.fill (block.data(), blockSize);
        sink (block.data(), blockSize);

        // Adding to the due time, not to the wake-up time, keeps lateness from piling up: 480
        // samples at 48000 Hz are due every 10 ms.
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockPeriod);
        std::this_thread::sleep_until (due);
    }
}

} // namespace tunertest
