/*
 * Stands in for the model and impulse response loaders of a rig slot, so that tests need no audio
 * engine. Each load or clear adds one line to a log that several fakes can share, which puts the
 * calls of different loaders into a single sequence. Nothing is really loaded: the state queries
 * give fixed answers, and impulse loads return a verdict the test can set beforehand.
 */
#pragma once

// Slot access doubles that record what the controller asks of them, in one shared log,
// so tests can check the order of calls across the model and impulse loaders of a slot.

#include "rig/Access.h"
#include "rig/CabImpulseAccess.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace librarytest
{

struct SlotLog
{
    juce::StringArray calls; // "<slot name> <operation> <argument>"
};

// A load leaves hasModel false and the current model empty, so a test sees that a load arrived by
// the log or by the files and bytes kept here.
class FakeModelSlot : public Karvo::NeuralAmpLoader::Access
{
public:
    FakeModelSlot (SlotLog& logToUse, juce::String slotName) : log (logToUse), name (std::move (slotName)) {}

    void loadModelFile (const juce::File& file, double size) override
    {
        // Only the file's name is logged, which keeps expected lines free of folders; the full
        // path goes into files.
        log.calls.add (name + " loadModelFile " + file.getFileName() + " " + juce::String (size));
        files.push_back (file);
    }

    void loadModelData (const juce::MemoryBlock& data, const juce::String& modelName, double size) override
    {
        log.calls.add (name + " loadModelData " + modelName + " " + juce::String (size));
        bytes.push_back (data);
    }

    void clearModel() override { log.calls.add (name + " clearModel"); }
    void saveCurrentModelToFile() override {}
    CurrentModel getCurrentModel() override { return { currentName, currentData }; }
    bool hasModel() override { return false; }
    bool isLoading() override { return false; }
    bool isModelFlagged() override { return false; }
    double getModelSampleRate() override { return 0.0; }
    int getLatencyCapacitySamples() override { return 0; }
    int getModelLatencySamples() override { return 0; }
    int getPdcOffsetSamples (bool) override { return 0; }
    int getPdcEstimateSamples() override { return -1; }
    bool isResampling() override { return false; }
    void applyPdcEstimate() override {}
    int getAppliedPdcOffsetSamples() override { return 0; }
    int getTotalLatencySamples() override { return 0; }
    float getSlimmableSizePercent() override { return 0.0f; }
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}

    std::vector<juce::File> files;
    std::vector<juce::MemoryBlock> bytes;

private:
    // Held by reference, so the log must outlive the slot: declare it before the fakes in a
    // fixture.
    SlotLog& log;
    juce::String name;
    juce::String currentName;
    juce::MemoryBlock currentData;
};

class FakeImpulseSlot : public Karvo::Pelorin::CabImpulseAccess
{
public:
    FakeImpulseSlot (SlotLog& logToUse, juce::String slotName) : log (logToUse), name (std::move (slotName)) {}

    LoadResult loadImpulseResponseFile (const juce::File& file) override
    {
        // Logged before the verdict is returned, so a refused load appears in the log as well.
        log.calls.add (name + " loadImpulseResponseFile " + file.getFileName());
        return verdict;
    }

    LoadResult loadImpulseResponseData (const juce::MemoryBlock&, const juce::String& responseName, const juce::File&) override
    {
        log.calls.add (name + " loadImpulseResponseData " + responseName);
        return verdict;
    }

    // The checks give the same verdict as the loads but leave no line in the log, so expected call
    // lists need not mention them.
    LoadResult checkImpulseResponseFile (const juce::File&) override { return verdict; }
    LoadResult checkImpulseResponseData (const juce::MemoryBlock&) override { return verdict; }
    void clearImpulseResponse() override { log.calls.add (name + " clearImpulseResponse"); }
    CurrentImpulseResponse getCurrentImpulseResponse() override { return {}; }
    bool hasImpulseResponse() override { return false; }
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}

    // What the next loads answer; a refusal carries the slot's sentence.
    LoadResult verdict { true, {}, 0 };

private:
    SlotLog& log;
    juce::String name;
};

} // namespace librarytest
