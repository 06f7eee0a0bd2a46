// A ".nam" file as a download or a shared project brings it, through the slot's loader
// (checks, parse, build, latency probe, converter) and one block of processing.

#include "FuzzTarget.h"

#include "loader/Engine.h"
#include "loader/ModelLoader.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
Karvo::NeuralAmpLoader::Engine& engine()
{
    // The loader reads only the host's rate and block size from the engine.
    static auto* shared = [] {
        auto* created = new Karvo::NeuralAmpLoader::Engine();
        created->hostSampleRate.store (48000.0);
        created->hostBlockSize.store (64);
        return created;
    }();
    return *shared;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    auto model = Karvo::NeuralAmpLoader::loadResamplingNamDSP (engine(), bytes, {}, -1.0);

    if (model != nullptr)
    {
        juce::AudioBuffer<double> block (1, 64);

        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, (i % 8 == 0) ? 0.5 : -0.1);

        model->processHostBlock (block);
    }

    return 0;
}
