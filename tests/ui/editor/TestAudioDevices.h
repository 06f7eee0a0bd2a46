#pragma once

// An audio device type that needs no hardware: one device, "Test Interface", with the
// number of input and output channels the test asks for. It opens at once, runs no thread
// and refuses to open any input channel the test lists, with the message a driver would
// give, so that a test can drive JUCE's device manager and selector (and what the overlay
// builds on them) through every change without a sound card.

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace uitest
{

inline const juce::String testDeviceName = "Test Interface";

class TestAudioDevice final : public juce::AudioIODevice
{
public:
    TestAudioDevice (const juce::String& typeName, int inputs, int outputs, juce::BigInteger refused)
        : juce::AudioIODevice (testDeviceName, typeName), inputCount (inputs), outputCount (outputs), refusedInputs (refused)
    {
    }

    ~TestAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return names ("Out", outputCount); }
    juce::StringArray getInputChannelNames() override { return names ("In", inputCount); }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int buffer) override
    {
        if ((inputs & refusedInputs).countNumberOfSetBits() > 0)
            return "The interface cannot open this input channel.";

        activeInputs = inputs;
        activeInputs.setRange (inputCount, 256, false);
        activeOutputs = outputs;
        activeOutputs.setRange (outputCount, 256, false);
        sampleRate = rate > 0.0 ? rate : 48000.0;
        bufferSize = buffer > 0 ? buffer : 256;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr && callback == nullptr)
        {
            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray names (const juce::String& prefix, int count)
    {
        juce::StringArray result;

        for (int i = 1; i <= count; ++i)
            result.add (prefix + " " + juce::String (i));

        return result;
    }

    const int inputCount, outputCount;
    const juce::BigInteger refusedInputs;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class TestAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    TestAudioDeviceType (const juce::String& name, int inputs, int outputs, juce::BigInteger refused = {})
        : juce::AudioIODeviceType (name), inputCount (inputs), outputCount (outputs), refusedInputs (refused)
    {
    }

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames (bool) const override { return { testDeviceName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (outputName != testDeviceName && inputName != testDeviceName)
            return nullptr;

        return new TestAudioDevice (getTypeName(), inputCount, outputCount, refusedInputs);
    }

    int scans = 0;

private:
    const int inputCount, outputCount;
    const juce::BigInteger refusedInputs;
};

// Opens "Test Interface" of `type` (added to `manager` first when it is new there) at
// 48 kHz and 256 samples with the default channels; the device manager's error, if any.
inline juce::String openTestDevice (juce::AudioDeviceManager& manager, const juce::String& typeName)
{
    manager.setCurrentAudioDeviceType (typeName, true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = testDeviceName;
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    return manager.setAudioDeviceSetup (setup, true);
}

} // namespace uitest
