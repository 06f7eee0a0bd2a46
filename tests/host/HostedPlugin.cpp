/*
 * Loads the plug-in bundle through JUCE's VST3 hosting and drives it as a host does. The bundle is
 * scanned on first use and its description is shared by later calls to createInstance, until
 * shutDownHosting drops it. An instance is then prepared and rendered: the signal goes through
 * processBlock in blocks and channel 0 is collected. The pumping functions run the message loop in
 * between.
 */
#include "HostedPlugin.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace hosttest
{
namespace
{

struct Hosting
{
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::PluginDescription> description;
};

// Held by pointer so that shutDownHosting can destroy the format at a chosen moment instead of
// during static destruction.
std::unique_ptr<Hosting>& hosting()
{
    static std::unique_ptr<Hosting> instance;
    return instance;
}

const juce::PluginDescription* describeBundle()
{
    auto& shared = hosting();

    if (shared == nullptr)
        shared = std::make_unique<Hosting>();

    // A failed scan leaves the description null, so the next call scans again.
    if (shared->description == nullptr)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        shared->format.findAllTypesForFile (types, bundleFolder().getFullPathName());

        if (types.size() != 1)
            return nullptr;

        // Takes ownership out of the array, which would otherwise delete the description on
        // return.
        shared->description.reset (types.removeAndReturn (0));
    }

    return shared->description.get();
}

template <typename Sample>
std::vector<double> renderIn (Instance& instance, const std::vector<double>& input, const std::vector<int>& blockSizes)
{
    // Processing is in place, so the buffer needs room for the wider side. With the input switched
    // off, 0 in and 1 out still give one channel.
    const int channels = std::max ({ instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 1 });
    // The list must hold at least one size, and each must be positive or the loop below would not
    // advance.
    const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());
    juce::AudioBuffer<Sample> buffer (channels, largest);
    juce::MidiBuffer midi;
    std::vector<double> output;
    output.reserve (input.size());

    size_t position = 0;

    for (size_t block = 0; position < input.size(); ++block)
    {
        // Sizes repeat in turn and the last block is cut to what is left: 600 frames in blocks of
        // 256 run as 256, 256 and 88.
        const int size = (int) std::min<size_t> ((size_t) blockSizes[block % blockSizes.size()], input.size() - position);
        buffer.setSize (channels, size, false, false, true);

        // Refilled for every block, since the previous call left its output here.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < size; ++i)
                buffer.setSample (channel, i, (Sample) input[position + (size_t) i]);

        instance.processBlock (buffer, midi);

        for (int i = 0; i < size; ++i)
            output.push_back ((double) buffer.getSample (0, i));

        position += (size_t) size;
    }

    return output;
}

} // namespace

juce::File bundleFolder()
{
    return juce::File (juce::String::fromUTF8 (PELORIN_VST3_BUNDLE));
}

std::unique_ptr<Instance> createInstance (double sampleRate, int blockSize)
{
    const auto* description = describeBundle();

    if (description == nullptr)
    {
        ADD_FAILURE() << "no single plug-in found in " << bundleFolder().getFullPathName();
        return nullptr;
    }

    juce::String error;
    auto instance = hosting()->format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "the plug-in could not be created: " << error;

    return instance;
}

void shutDownHosting()
{
    hosting().reset();
}

juce::AudioProcessor::BusesLayout monoLayout()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    return layout;
}

void prepare (Instance& instance, double sampleRate, int maximumBlockSize, Precision precision)
{
    // Set before prepareToPlay, which passes the sample format on to the plug-in; render later
    // reads it back to choose its buffer type.
    instance.setProcessingPrecision (precision);
    instance.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance.prepareToPlay (sampleRate, maximumBlockSize);
}

void pumpMessages (int milliseconds)
{
    messagepump::pumpFor (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return messagepump::pumpUntil (condition, timeoutMs);
}

void runOnOtherThread (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread thread ([&] {
        work();
        done.store (true);
    });

    // Joining at once would block this thread's message loop, and work that waits for a message
    // handled there would never finish.
    while (! done.load())
        pumpMessages (2);

    thread.join();
}

std::vector<double> render (Instance& instance, const std::vector<double>& input, const std::vector<int>& blockSizes)
{
    if (instance.getProcessingPrecision() == Precision::doublePrecision)
        return renderIn<double> (instance, input, blockSizes);

    return renderIn<float> (instance, input, blockSizes);
}

std::vector<double> render (Instance& instance, const std::vector<double>& input, int blockSize)
{
    return render (instance, input, std::vector<int> { blockSize });
}

juce::AudioProcessorParameter* findParameter (Instance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    // Marks the running test as failed without stopping it, so callers still have to check for
    // null.
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

} // namespace hosttest
