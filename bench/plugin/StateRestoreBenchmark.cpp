// A host restoring a project whose amp model text lies at the largest size the loader
// reads (32 MB), into a processor the host has not prepared yet, so the model is built
// inside setStateInformation on the calling (message) thread:
//
//   padded     a model of the standard WaveNet shape (16 channels, 10 layers, 0.2 MB)
//              padded with white space to the bound: the text's reading and checks
//   wavenet    a WaveNet whose weights, written as the JSON library writes floats, fill
//              the bound (one array of 20 layers, 32 channels, kernels of 75 taps)
//   lstm       the largest LSTM the warm-up bound lets through (one layer of 200 units:
//              its warm-up is half a second of audio through every weight, on the probe
//              and on the played model), padded with white space to the bound
//
// Counters: text_MB = the model text, json_MB = the part of it that is not padding,
// peak_MB = the most memory the process held during the restore above what it held
// before, loaded = 1 when the amp slot holds the model.
//
// And a project far past the bound (a state of 55, 280 or 390 MB: the model padded with 40,
// 210 or 290 MB of metadata), restored the same way and saved once after: state_MB, peak_MB,
// failed = 1 when the amp slot records the failed load, save_ms and saved_MB = the save's
// time and size.

#include "bench/support/PeakMemory.h"
#include "models/Configs.h"
#include "models/ModelBuilder.h"
#include "plugin/PluginProcessor.h"
#include "rig/EngineStateTree.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace
{

constexpr size_t bound = size_t (32) << 20;


// The model's text padded with white space after its object to exactly the bound.
juce::MemoryBlock atTheBound (const nlohmann::json& model)
{
    auto text = model.dump();
    if (text.size() > bound)
        return {};
    text.resize (bound, ' ');
    return { text.data(), text.size() };
}

juce::MemoryBlock modelText (int which)
{
    static std::map<int, juce::MemoryBlock> made;
    auto& text = made[which];
    if (! text.isEmpty())
        return text;

    const testmodels::ModelOptions plain { 48000.0, false, "bound" };
    if (which == 0)
    {
        text = atTheBound (testmodels::makeModel ("WaveNet",
                                                  { { "layers", { { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 16 },
                                                                    { "head_size", 1 }, { "head_bias", true }, { "kernel_size", 3 },
                                                                    { "dilations", { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 } },
                                                                    { "activation", "Tanh" } } } },
                                                    { "head_scale", 0.02 } },
                                                  1, plain));
    }
    else if (which == 1)
    {
        const auto dilations = std::vector<int> (20, 1);
        text = atTheBound (testmodels::makeModel ("WaveNet",
                                                  { { "layers", { { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 32 },
                                                                    { "head_size", 1 }, { "head_bias", true }, { "kernel_size", 75 },
                                                                    { "dilations", dilations }, { "activation", "Tanh" } } } },
                                                    { "head_scale", 0.02 } },
                                                  2, plain));
    }
    else
    {
        text = atTheBound (testmodels::makeModel ("LSTM", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 200 } }, 3, plain));
    }
    return text;
}

// The processor's own state with its amp node holding `model`.
juce::MemoryBlock stateHolding (PluginProcessor& processor, const juce::MemoryBlock& model)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto state = juce::ValueTree::fromXml (*xml);

    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType ("extdsp_NeuralAmpLoader"))
            state.removeChild (i, nullptr);

    juce::ValueTree node ("extdsp_NeuralAmpLoader");
    node.setProperty ("data", juce::var (Karvo::Pelorin::EngineStateTree::writeEngineState (model, "bound", false, -1.0)), nullptr);
    state.appendChild (node, nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

void BM_RestoreModelAtTheBound (benchmark::State& state)
{
    const auto model = modelText ((int) state.range (0));
    double peak = 0.0, loaded = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<PluginProcessor> (PluginProcessor::ExecutorConfiguration {});
        const auto block = stateHolding (*processor, model);
        const double before = benchassets::resetPeak();
        state.ResumeTiming();

        processor->setStateInformation (block.getData(), (int) block.getSize());

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (before));
        auto& amp = processor->getRig (processor->getActiveRigIndex()).getModelAccess (PluginProcessor::Rig::amp);
        loaded = amp.hasModel() ? 1.0 : 0.0;
        processor.reset();
        state.ResumeTiming();
    }

    state.counters["text_MB"] = (double) model.getSize() / (1024.0 * 1024.0);
    const auto* bytes = static_cast<const char*> (model.getData());
    size_t json = model.getSize();
    while (json > 0 && bytes[json - 1] == ' ')
        --json;
    state.counters["json_MB"] = (double) json / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["loaded"] = loaded;
}

// A project whose amp model is padded with metadata far past the model-text bound
// (`megabytes` of text), restored into a processor the host has not prepared, then saved.
void BM_RestoreStateFarPastTheBound (benchmark::State& state)
{
    static std::map<int, juce::MemoryBlock> made;
    const int megabytes = (int) state.range (0);
    auto& block = made[megabytes];

    if (block.isEmpty())
    {
        auto model = testmodels::makeModel ("WaveNet", testmodels::classicWaveNetConfig(), 4, { 48000.0, false, "huge" });
        model["metadata"]["padding"] = std::string ((size_t) megabytes << 20, 'x');
        const auto text = model.dump();
        PluginProcessor processor (PluginProcessor::ExecutorConfiguration {});
        block = stateHolding (processor, { text.data(), text.size() });
    }

    double peak = 0.0, failed = 0.0, saveMs = 0.0, savedMB = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<PluginProcessor> (PluginProcessor::ExecutorConfiguration {});
        const double before = benchassets::resetPeak();
        state.ResumeTiming();

        processor->setStateInformation (block.getData(), (int) block.getSize());

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (before));
        failed = processor->getRig (processor->getActiveRigIndex()).hasLoadFailure() ? 1.0 : 0.0;
        const auto saveStart = juce::Time::getMillisecondCounterHiRes();
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        saveMs = juce::Time::getMillisecondCounterHiRes() - saveStart;
        savedMB = (double) saved.getSize() / (1024.0 * 1024.0);
        processor.reset();
        state.ResumeTiming();
    }

    state.counters["state_MB"] = (double) block.getSize() / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["failed"] = failed;
    state.counters["save_ms"] = saveMs;
    state.counters["saved_MB"] = savedMB;
}

} // namespace

BENCHMARK (BM_RestoreStateFarPastTheBound)->ArgName ("model_MB")->Arg (40)->Arg (210)->Arg (290)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_RestoreModelAtTheBound)->ArgName ("padded_wavenet_lstm")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (2);
