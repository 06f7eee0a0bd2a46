#pragma once

// The impulse-response counterpart of SwitchableModelAccess: a stable access object for
// one impulse-response slot that follows the rig that plays. Loads and clears go to the
// plug-in's handlers when installed, otherwise to the attached slot; while detached a
// load answers success false with an empty message.

#include "CabImpulseAccess.h"

#include <atomic>
#include <functional>

namespace Karvo::Pelorin
{

class SwitchableImpulseAccess : public CabImpulseAccess, public CabImpulseAccess::Listener
{
public:
    using LoadFileHandler = std::function<LoadResult (const juce::File&)>;
    using LoadDataHandler = std::function<LoadResult (const juce::MemoryBlock&, const juce::String& name,
                                                      const juce::File& sourceFile)>;
    using ClearHandler = std::function<void()>;

    SwitchableImpulseAccess() = default;

    // Leaves the target's listeners, then drops the handlers. [message thread]
    ~SwitchableImpulseAccess() override;

    // Replaces the three handlers; an empty one lets that operation go to the target. [message thread]
    void setHandlers (LoadFileHandler loadFile, LoadDataHandler loadData, ClearHandler clear);

    // Attaches to a slot's access (null detaches); see SwitchableModelAccess::attachTo. [message thread]
    void attachTo (CabImpulseAccess* newTarget);

    CabImpulseAccess* getTarget() const noexcept { return target.load(); }

    LoadResult loadImpulseResponseFile (const juce::File& file) override;
    LoadResult loadImpulseResponseData (const juce::MemoryBlock& data, const juce::String& name,
                                        const juce::File& sourceFile) override;
    LoadResult checkImpulseResponseFile (const juce::File& file) override;
    LoadResult checkImpulseResponseData (const juce::MemoryBlock& data) override;
    void clearImpulseResponse() override;
    CurrentImpulseResponse getCurrentImpulseResponse() override;
    bool hasImpulseResponse() override;
    bool wasRestoredFromState() override;
    void addListener (CabImpulseAccess::Listener* listener) override;
    void removeListener (CabImpulseAccess::Listener* listener) override;

    // From the target: passed on with this adapter as the source. [message thread]
    void impulseResponseChanged (CabImpulseAccess& source, const CurrentImpulseResponse& response) override;

private:
    std::atomic<CabImpulseAccess*> target { nullptr };
    juce::ListenerList<CabImpulseAccess::Listener> listeners;
    LoadFileHandler loadFileHandler;
    LoadDataHandler loadDataHandler;
    ClearHandler clearHandler;

    JUCE_DECLARE_NON_COPYABLE (SwitchableImpulseAccess)
};

} // namespace Karvo::Pelorin
