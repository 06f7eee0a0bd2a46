/*
 * Loads several catalogue models through the loader, plays a fixed sine through each and records
 * the output and latencies. The test first gathers these results one job at a time, then runs the
 * same jobs with one thread each, for two rounds, and requires identical results. Each job builds
 * its own engine and model, so a difference points to state shared between loads.
 */
#include "models/LoaderTestModels.h"

#include "loader/Engine.h"
#include "loader/ModelLoader.h"
#include "models/Catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using Karvo::NeuralAmpLoader::Engine;
using Karvo::NeuralAmpLoader::ResamplingNamDSP;

struct Job
{
    const char* model;
    double hostRate;
    int blockSize;
};

// What a loaded object plays for a fixed input, and the latency it reports.
struct Result
{
    std::vector<double> output;
    int latency = -1;
    int measuredLatency = -1;

    // Compares samples exactly, with no tolerance, so even a last-bit difference fails.
    bool operator== (const Result&) const = default;
};

Result loadAndPlay (const Job& job)
{
    Engine engine;
    engine.hostSampleRate = job.hostRate;
    engine.hostBlockSize = job.blockSize;
    const auto bytes = loadertest::bytesOf (testmodels::catalogueEntry (job.model).model);
    auto dsp = Karvo::NeuralAmpLoader::loadResamplingNamDSP (engine, bytes, {}, -1.0);
    Result result;
    // A failed load keeps the defaults: empty output and -1 for both latencies.
    if (dsp == nullptr)
        return result;
    result.latency = dsp->getLatencySamples();
    result.measuredLatency = dsp->measuredLatencySamples;
    juce::AudioBuffer<double> block (2, job.blockSize);
    for (int b = 0; b < 40; ++b)
    {
        // The phase runs on across blocks: with blocks of 64, block 1 starts at sample 64, and 40
        // blocks give 2560 samples.
        for (int i = 0; i < job.blockSize; ++i)
            block.setSample (0, i, 0.25 * std::sin (0.01 * (b * job.blockSize + i)));
        dsp->processHostBlock (block);
        result.output.insert (result.output.end(), block.getReadPointer (0), block.getReadPointer (0) + job.blockSize);
    }
    return result;
}

// The slots of two rigs load at once on their own threads: every load must come out as
// it does alone (the factory, the registries and the converters share nothing writable).
TEST (ConcurrentLoadingTest, loadsOnSeveralThreadsAtOnceMatchTheSameLoadsOneByOne)
{
    const std::vector<Job> jobs {
        { "wavenet_classic", 44100.0, 512 }, { "a2_8ch", 96000.0, 256 },        { "lstm_2x6", 44100.0, 128 },
        { "convnet", 88200.0, 333 },         { "container_mixed", 48000.0, 64 }, { "slimmable_classic", 22050.0, 1024 },
        { "wavenet_classic", 48000.0, 480 }, { "a2_3ch", 44100.0, 2048 },
    };
    std::vector<Result> alone;
    for (const Job& job : jobs)
        alone.push_back (loadAndPlay (job));

    for (int round = 0; round < 2; ++round)
    {
        // Sized before the threads start, so each writes only its own element and nothing
        // reallocates.
        std::vector<Result> together (jobs.size());
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it while threads run.
        for (size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back ([&, i] { together[i] = loadAndPlay (jobs[i]); });
        for (auto& thread : threads)
            thread.join();
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            // Two failed loads would compare equal, so an empty reference has to fail here.
            ASSERT_FALSE (alone[i].output.empty()) << jobs[i].model;
            EXPECT_TRUE (together[i] == alone[i]) << jobs[i].model << " at " << jobs[i].hostRate;
        }
    }
}

} // namespace
