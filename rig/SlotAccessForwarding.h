#pragma once

// The access interfaces of one slot, forwarded to the rig with the slot's number: every
// model slot (the pedal and cab facets, and the rig itself for the amp) and every
// impulse-response slot (the pedal facet, and the rig itself for the cab) answers through
// the same code. Rig is the rig processor (which befriends these templates), Base the
// interface or the rig's base that routes wasRestoredFromState.
//
// wasRestoredFromState is left to the users: the rig's own bases answer it per interface
// (RigAccessBases.h), the facets from the rig's flags.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

template <typename Rig, typename Base>
class ModelSlotForwarding : public Base
{
public:
    void loadModelFile (const juce::File& file, double size) override { rig.loadModelFromFile (forwarded(), file, size); }
    void loadModelData (const juce::MemoryBlock& data, const juce::String& name, double size) override
    {
        rig.loadModelFromData (forwarded(), data, name, size);
    }
    void clearModel() override { rig.clearModel (forwarded()); }
    void saveCurrentModelToFile() override { rig.saveCurrentModelToFile (forwarded()); }
    typename Base::CurrentModel getCurrentModel() override { return rig.currentModelOf (forwarded()); }
    bool hasModel() override { return rig.slotHasModel (forwarded()); }
    bool isLoading() override { return rig.slotIsLoading (forwarded()); }
    bool isModelFlagged() override { return rig.slotIsModelFlagged (forwarded()); }
    double getModelSampleRate() override { return rig.slotModelSampleRate (forwarded()); }
    int getLatencyCapacitySamples() override { return rig.slotLatencyCapacity (forwarded()); }
    int getModelLatencySamples() override { return rig.slotModelLatency (forwarded()); }
    int getPdcOffsetSamples (bool) override { return rig.slotPdcOffset (forwarded()); }
    int getPdcEstimateSamples() override { return rig.slotPdcEstimate (forwarded()); }
    bool isResampling() override { return rig.slotIsResampling (forwarded()); }
    void applyPdcEstimate() override { rig.applySlotPdcEstimate (forwarded()); }
    int getAppliedPdcOffsetSamples() override { return rig.slotPdcOffset (forwarded()); }
    int getTotalLatencySamples() override { return rig.slotTotalLatency (forwarded()); }
    float getSlimmableSizePercent() override { return rig.slotSlimmableSizePercent (forwarded()); }
    void addListener (typename Base::Listener* listener) override { rig.addModelListener (forwarded(), listener); }
    void removeListener (typename Base::Listener* listener) override { rig.removeModelListener (forwarded(), listener); }

protected:
    // `owner` may still be under construction (the rig is its own amp access): it is only
    // remembered here. The slot is the rig's ModelSlot number.
    ModelSlotForwarding (Rig& owner, int forwardedSlot) : rig (owner), slot (forwardedSlot) {}

    auto forwarded() const noexcept { return static_cast<typename Rig::ModelSlot> (slot); }

    Rig& rig;
    const int slot;
};

template <typename Rig, typename Base>
class ImpulseSlotForwarding : public Base
{
public:
    typename Base::LoadResult loadImpulseResponseFile (const juce::File& file) override { return rig.loadImpulseFile (forwarded(), file); }
    typename Base::LoadResult loadImpulseResponseData (const juce::MemoryBlock& data, const juce::String& name, const juce::File& sourceFile) override
    {
        return rig.loadImpulseData (forwarded(), data, name, sourceFile);
    }
    typename Base::LoadResult checkImpulseResponseFile (const juce::File& file) override { return rig.impulseFor (forwarded()).canDecodeFile (file); }
    typename Base::LoadResult checkImpulseResponseData (const juce::MemoryBlock& data) override { return rig.impulseFor (forwarded()).canDecodeData (data); }
    void clearImpulseResponse() override { rig.clearImpulse (forwarded()); }
    typename Base::CurrentImpulseResponse getCurrentImpulseResponse() override { return rig.impulseFor (forwarded()).getCurrentImpulseResponse(); }
    bool hasImpulseResponse() override { return rig.impulseFor (forwarded()).holdsImpulseResponse(); }
    void addListener (typename Base::Listener* listener) override { rig.addImpulseListener (forwarded(), listener); }
    void removeListener (typename Base::Listener* listener) override { rig.removeImpulseListener (forwarded(), listener); }

protected:
    // `owner` may still be under construction (the rig is its own cab impulse access): it
    // is only remembered here. The slot is the rig's ModelSlot number.
    ImpulseSlotForwarding (Rig& owner, int forwardedSlot) : rig (owner), slot (forwardedSlot) {}

    auto forwarded() const noexcept { return static_cast<typename Rig::ModelSlot> (slot); }

    Rig& rig;
    const int slot;
};

} // namespace Karvo::Pelorin
