#pragma once

// A rig on a parameter tree of its own, with the message loop running on the test's thread
// (the loads report back through it), plus the assets the rig tests load: identity-like
// models with a chosen delay and rate, catalogue models, and impulse responses written as
// WAV files at test time.

#include "RigTestSignals.h"

#include "models/LoaderTestModels.h"
#include "tests/loader/MessageLoopTest.h"

#include "hosting/ParameterHost.h"
#include "models/Catalogue.h"
#include "rig/ParameterLayout.h"
#include "rig/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace rigtest
{

using Rig = Karvo::Pelorin::Processor;

inline juce::MemoryBlock modelBytes (const nlohmann::json& model)
{
    return loadertest::bytesOf (model);
}

// A model that passes its input delayed by `delay` samples at its own rate.
inline juce::MemoryBlock identityModel (double sampleRate = 48000.0, int delay = 0)
{
    return modelBytes (loadertest::identityLikeModel (sampleRate, delay));
}

inline juce::MemoryBlock catalogueModel (const std::string& name)
{
    return modelBytes (testmodels::catalogueEntry (name).model);
}

// The bytes of a mono 24-bit WAV file of the response.
inline juce::MemoryBlock wavBytes (const std::vector<float>& response, double sampleRate = 48000.0)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, 24, {}, 0));
    juce::AudioBuffer<float> buffer (1, (int) response.size());

    for (size_t i = 0; i < response.size(); ++i)
        buffer.setSample (0, (int) i, response[i]);

    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return block;
}

// A unit impulse at `delay`: the response plays its input through (at the slot's gain).
inline juce::MemoryBlock unitImpulseResponse (int delay = 0, int length = 64)
{
    std::vector<float> response ((size_t) length, 0.0f);
    response[(size_t) delay] = 1.0f;
    return wavBytes (response);
}

class RigTest : public loadertest::MessageLoopTest
{
protected:
    RigTest() { rig = std::make_unique<Rig> (host.parameters); }

    ~RigTest() override
    {
        if (rig != nullptr)
            rig->releaseResources();

        rig.reset();
        Karvo::NeuralAmpLoader::Access::getReloadFolder().deleteRecursively();
    }

    Karvo::NeuralAmpLoader::Access& slot (Rig::ModelSlot which) { return rig->getModelAccess (which); }

    // Loads bytes into a model slot and waits until the slot holds them and is idle.
    bool loadModel (Rig::ModelSlot which, const juce::MemoryBlock& bytes, const juce::String& name = "model",
                    double size = Karvo::NeuralAmpLoader::Access::notSlimmable)
    {
        slot (which).loadModelData (bytes, name, size);
        return pumpUntil ([&] { return slot (which).hasModel() && ! slot (which).isLoading() && rig->isFullyLoaded(); });
    }

    void prepare (int blockSize = 64, double sampleRate = 48000.0)
    {
        preparedBlockSize = blockSize;
        preparedRate = sampleRate;
        rig->prepareToPlay (blockSize, sampleRate);
    }

    // Runs a mono signal through the rig in prepared-size blocks.
    std::vector<double> render (const std::vector<double>& input, bool feedTuner = true)
    {
        return renderInBlocks (input, preparedBlockSize, [&] (auto& buffer, int) { rig->processBlock (buffer, feedTuner); });
    }

    // Jumps the chain to the parameters, then plays an impulse after `lead` silent samples
    // and returns the output from the impulse on.
    std::vector<double> impulseResponse (int length, int lead = 0)
    {
        rig->refreshFromParameters();
        std::vector<double> input ((size_t) (length + lead), 0.0);
        input[(size_t) lead] = 0.5;
        auto output = render (input);
        return std::vector<double> (output.begin() + lead, output.end());
    }

    // Where an impulse first comes out: the first sample reaching 1 % of the peak (the
    // rule the converters' and the models' latency probes use); -1 for silence.
    static int onset (const std::vector<double>& output)
    {
        double peak = 0.0;

        for (double x : output)
            peak = std::max (peak, std::abs (x));

        if (peak <= 0.0)
            return -1;

        for (size_t n = 0; n < output.size(); ++n)
            if (std::abs (output[n]) >= 0.01 * peak)
                return (int) n;

        return -1;
    }

    hosting::ParameterHost host;
    std::unique_ptr<Rig> rig;
    int preparedBlockSize = 64;
    double preparedRate = 48000.0;
};

} // namespace rigtest
