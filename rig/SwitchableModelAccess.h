#pragma once

// The model-slot access object that the editor, the slot tiles and the TONE3000 controller
// hold for the plug-in's whole life, while the plug-in swaps the rig that plays after
// every asset change. It is attached to the matching slot of the active rig, answers
// queries from it and passes the slot's notifications on to its own listeners with itself
// as the source. Loads, reloads and clears go to the plug-in's handlers when they are
// installed (which turn them into a change of the inactive rig), otherwise to the slot.
// While detached it answers with empty defaults and loads nothing.

#include "Access.h"

#include <atomic>
#include <functional>

namespace Karvo::Pelorin
{

class Processor;

class SwitchableModelAccess : public Karvo::NeuralAmpLoader::Access,
                              public Karvo::NeuralAmpLoader::Access::Listener
{
public:
    using Processor = Karvo::Pelorin::Processor;
    using Access = Karvo::NeuralAmpLoader::Access;
    using LoadFileHandler = std::function<void (const juce::File&, double slimmableSize)>;
    using LoadDataHandler = std::function<void (const juce::MemoryBlock&, const juce::String& name, double slimmableSize)>;
    using ClearHandler = std::function<void()>;
    using ReloadHandler = std::function<void (double slimmableSize)>;

    SwitchableModelAccess() = default;

    // Leaves the target's listeners, then drops the handlers. [message thread]
    ~SwitchableModelAccess() override;

    // Replaces the four handlers; an empty one lets that operation go to the target. [message thread]
    void setHandlers (LoadFileHandler loadFile, LoadDataHandler loadData, ClearHandler clear, ReloadHandler reload);

    // Attaches to a slot's access (null detaches). Moving to another target leaves the old
    // one's listeners and joins the new one's, which reports its state at once; the same
    // target again does nothing. [message thread]
    void attachTo (Access* newTarget);

    Access* getTarget() const noexcept { return target.load(); }

    // Marks an asset change under way: isLoading answers true meanwhile. A change of the
    // mark tells the listeners (currentModelChanged only). [message thread]
    void setTransitionPending (bool pending);

    void loadModelFile (const juce::File& file, double slimmableSize) override;
    void loadModelData (const juce::MemoryBlock& data, const juce::String& name, double slimmableSize) override;
    void reloadModelWithSize (double slimmableSize) override;
    bool isCurrentModelSlimmable() override;
    void clearModel() override;
    void saveCurrentModelToFile() override;
    CurrentModel getCurrentModel() override;
    bool hasModel() override;
    bool isLoading() override;
    bool isModelFlagged() override;
    double getModelSampleRate() override;
    int getLatencyCapacitySamples() override;
    int getModelLatencySamples() override;
    int getPdcOffsetSamples (bool includeAutomaticEstimate) override;
    int getPdcEstimateSamples() override;
    bool isResampling() override;
    void applyPdcEstimate() override;
    int getAppliedPdcOffsetSamples() override;
    int getTotalLatencySamples() override;
    float getSlimmableSizePercent() override;
    bool wasRestoredFromState() override;
    void addListener (Access::Listener* listener) override;
    void removeListener (Access::Listener* listener) override;

    // From the target: passed on with this adapter as the source. [message thread]
    void currentModelChanged (Access& source, const CurrentModel& model) override;
    void latencyChanged (Access& source, int latencySamples) override;

private:
    std::atomic<Access*> target { nullptr };
    std::atomic<bool> transitionPending { false };
    juce::ListenerList<Access::Listener> listeners;
    const juce::String emptyName;
    const juce::MemoryBlock emptyData;
    LoadFileHandler loadFileHandler;
    LoadDataHandler loadDataHandler;
    ClearHandler clearHandler;
    ReloadHandler reloadHandler;

    JUCE_DECLARE_NON_COPYABLE (SwitchableModelAccess)
};

} // namespace Karvo::Pelorin
