#pragma once

// The built Pelorin VST3 bundle, loaded through JUCE's VST3 hosting as a DAW loads it:
// nothing of the plug-in is linked into the test. Each instance has the plug-in's own
// copy of JUCE behind the VST3 interfaces; until an editor is attached the plug-in runs
// its messages on its own background thread, and the host (this test) sees its latency
// changes only when it runs its message loop.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace hosttest
{

using Instance = juce::AudioPluginInstance;
using Precision = juce::AudioProcessor::ProcessingPrecision;

// The bundle folder that the build made (Pelorin.vst3).
juce::File bundleFolder();

// A new, unprepared instance of the bundle's one plug-in; fails the test (and returns
// null) when the bundle cannot be scanned or instantiated.
std::unique_ptr<Instance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

// Releases the format manager and the cached description (before JUCE shuts down).
void shutDownHosting();

// Mono in, mono out: the layout a VST3 host gets.
juce::AudioProcessor::BusesLayout monoLayout();

// Chooses the precision and prepares, as a host does before it starts audio.
void prepare (Instance& instance, double sampleRate, int maximumBlockSize, Precision precision = Precision::singlePrecision);

// Runs the host's message loop for that long: the host learns of latency changes there,
// and an attached editor's messages run there.
void pumpMessages (int milliseconds);

// Runs the message loop until `condition` holds or `timeoutMs` has passed; the result
// of the last check.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs `work` on another thread while this thread keeps running the message loop (the
// host's state calls lock the message manager, so the loop must run meanwhile).
void runOnOtherThread (const std::function<void()>& work);

// Runs a mono signal through the instance in blocks whose sizes cycle through
// `blockSizes`, in the precision it was prepared for; returns output channel 0. The
// buffer has as many channels as the larger side of the layout, every input channel
// carries the signal.
std::vector<double> render (Instance& instance, const std::vector<double>& input, const std::vector<int>& blockSizes);

// The same with one block size.
std::vector<double> render (Instance& instance, const std::vector<double>& input, int blockSize);

// The parameter whose VST3 title is `name`; fails the test and returns null when absent.
juce::AudioProcessorParameter* findParameter (Instance& instance, const juce::String& name);

} // namespace hosttest
