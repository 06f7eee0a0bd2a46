#pragma once

// The interface through which everything outside the audio path loads, clears, saves,
// queries and observes one neural model slot (pedal, amp or cab). The rig implements it
// once per slot; the plug-in hands out switchable adapters that implement it too and
// forward to the rig that plays. Callers never learn which one they hold.
//
// Every operation and every listener call happens on the message thread. Loads return at
// once: the slot keeps playing its previous model until the new one is installed, and the
// listeners then hear currentModelChanged. A model that fails to load leaves the previous
// one in place.
//
// The size argument of the loads: 0..1 runs a slimmable model at that size; -1 lets the
// rig decide (a slimmable model follows the `lite` parameter); -2 tells the rig that the
// model is not slimmable, so it loads without a size and without reading the file first.

#include <juce_core/juce_core.h>

namespace Karvo::NeuralAmpLoader
{

class Access
{
public:
    // Lets the rig decide the size of a slimmable model from the `lite` parameter.
    static constexpr double sizeFromLiteParameter = -1.0;
    // The caller knows the model is not slimmable: no size, no probing.
    static constexpr double notSlimmable = -2.0;

    // Name and bytes of what a slot holds (both empty when it is empty). The references
    // point into the implementation and change at its next load or clear; copy them to
    // keep them beyond the current message-thread call.
    struct CurrentModel
    {
        const juce::String& name;
        const juce::MemoryBlock& data;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        // The slot's model, or its loading state, changed. [message thread]
        virtual void currentModelChanged (Access& source, const CurrentModel& model);

        // One of the slot's latency figures may have changed; latencySamples is the slot's
        // total latency. [message thread]
        virtual void latencyChanged (Access& source, int latencySamples);
    };

    virtual ~Access();

    // Starts loading a ".nam" file into the slot and returns at once. [message thread]
    virtual void loadModelFile (const juce::File& file, double slimmableSize) = 0;

    // Loads a model held in memory under a display name: writes it to a temporary file
    // ("NAM Model Reloads/Slimmable Model Reloads") and loads that; empty data does
    // nothing. [message thread]
    virtual void loadModelData (const juce::MemoryBlock& data, const juce::String& name, double slimmableSize);

    // Loads the current model again at another size; nothing when the slot is empty. [message thread]
    virtual void reloadModelWithSize (double slimmableSize);

    // Whether the current model is a slimmable model. [message thread]
    virtual bool isCurrentModelSlimmable();

    // Empties the slot. [message thread]
    virtual void clearModel() = 0;

    // Opens an asynchronous save dialog for the current model's bytes. [message thread]
    virtual void saveCurrentModelToFile() = 0;

    virtual CurrentModel getCurrentModel() = 0;
    virtual bool hasModel() = 0;
    // A load for this slot is queued or running.
    virtual bool isLoading() = 0;
    virtual bool isModelFlagged() = 0;
    // The installed model's own rate; 0 without a model.
    virtual double getModelSampleRate() = 0;
    // The largest delay the slot's compensation delay line holds, in samples.
    virtual int getLatencyCapacitySamples() = 0;
    virtual int getModelLatencySamples() = 0;
    // The slot's delay-compensation offset parameter; the flag does not change the answer.
    virtual int getPdcOffsetSamples (bool includeAutomaticEstimate) = 0;
    // The offset the slot suggests: the model's latency, 0 for an impulse response, -1 for nothing.
    virtual int getPdcEstimateSamples() = 0;
    virtual bool isResampling() = 0;
    // Sets the offset parameter to the estimate when there is one.
    virtual void applyPdcEstimate() = 0;
    virtual int getAppliedPdcOffsetSamples() = 0;
    virtual int getTotalLatencySamples() = 0;
    // Size of a slimmable model in percent; 0 when none is set.
    virtual float getSlimmableSizePercent() = 0;
    // The model came from a restored state and has not been replaced or cleared since.
    virtual bool wasRestoredFromState();

    // Registers the listener (once) and at once tells it the current model and latency. [message thread]
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    // Whether a parsed ".nam" document describes a slimmable model: its architecture is
    // "SlimmableContainer", or its "config" holds a non-null "slimmable" key at any depth.
    static bool isSlimmableContainer (const juce::var& json);

    // The folder of the temporary files that loadModelData writes.
    static juce::File getReloadFolder();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Access)
};

} // namespace Karvo::NeuralAmpLoader
