#pragma once

// The interface through which everything outside the audio path loads, checks, clears,
// queries and observes one impulse-response slot (the rig's pedal or cab response). The
// rig implements it for each slot; the plug-in hands out switchable adapters that
// implement it too and forward to the rig that plays.
//
// Unlike the model slots it answers at once: a load or a check returns its verdict as a
// LoadResult, and what a slot holds is handed out as a CurrentImpulseResponse copy. Every
// successful load, every clear and every registration is followed by
// impulseResponseChanged on the message thread.

#include "loader/CurrentImpulseResponse.h"
#include "loader/ImpulseResponseLoadResult.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

class CabImpulseAccess
{
public:
    // The value types live with the slot that produces them (loader/); these are their
    // names for users of the interface.
    using LoadResult = ImpulseResponseLoadResult;
    using CurrentImpulseResponse = ::Karvo::Pelorin::CurrentImpulseResponse;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        // After a successful load, a clear, or the registration itself. [message thread]
        virtual void impulseResponseChanged (CabImpulseAccess& source, const CurrentImpulseResponse& response) = 0;
    };

    virtual ~CabImpulseAccess() = default;

    // Checks the file (exists, readable, decodable) and hands it to the slot; on failure the
    // slot keeps what it had. [message thread]
    virtual LoadResult loadImpulseResponseFile (const juce::File& file) = 0;

    // The same for file bytes held in memory, with their display name and the file they
    // came from (may be an empty juce::File). [message thread]
    virtual LoadResult loadImpulseResponseData (const juce::MemoryBlock& data, const juce::String& name,
                                                const juce::File& sourceFile) = 0;

    // Whether the file could be loaded, without loading it. [message thread]
    virtual LoadResult checkImpulseResponseFile (const juce::File& file) = 0;

    // Whether the bytes could be decoded, without loading them. [message thread]
    virtual LoadResult checkImpulseResponseData (const juce::MemoryBlock& data) = 0;

    // Empties the slot. [message thread]
    virtual void clearImpulseResponse() = 0;

    virtual CurrentImpulseResponse getCurrentImpulseResponse() = 0;
    virtual bool hasImpulseResponse() = 0;

    // The response came from a restored state and has not been replaced or cleared since.
    virtual bool wasRestoredFromState() { return false; }

    // Registers the listener (once) and at once tells it the current response. [message thread]
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (CabImpulseAccess)
};

} // namespace Karvo::Pelorin
