#pragma once

// What the rig and plug-in benchmarks load and report alike: catalogue models as file
// bytes, a generated cabinet response, and the real-time counters of a run.

#include "models/Catalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace benchassets
{

// A generated test model as the bytes of its ".nam" file.
inline juce::MemoryBlock catalogueBytes (const char* name)
{
    const auto text = testmodels::catalogueEntry (name).model.dump();
    return { text.data(), text.size() };
}

// A decaying noise burst of 2048 samples, like a short cabinet response, as a 24-bit WAV
// file; the seed picks the variant.
inline juce::MemoryBlock cabResponse (int seed, double sampleRate)
{
    juce::AudioBuffer<float> response (1, 2048);
    juce::Random random (seed);

    for (int n = 0; n < response.getNumSamples(); ++n)
        response.setSample (0, n, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-n / 300.0f));

    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    writer.reset();
    return bytes;
}

// rtf (seconds of audio per second of processing), core_share (1 / rtf), ns_per_sample
// and the items processed, for `samples` samples at `sampleRate` done in `seconds`.
inline void reportRealTimeFactor (benchmark::State& state, double seconds, double samples, double sampleRate)
{
    const double rtf = samples / sampleRate / seconds;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["rtf"] = rtf;
    state.counters["core_share"] = 1.0 / rtf;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
}

} // namespace benchassets
