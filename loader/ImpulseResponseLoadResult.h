#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin
{

// The verdict of an impulse-response check or load, returned by value. The slot access
// interface hands it out under the name CabImpulseAccess::LoadResult.
struct ImpulseResponseLoadResult
{
    // True when the file or bytes were accepted.
    bool success = false;
    // One full English sentence for the user on failure; empty on success.
    juce::String message;
    // Audible length in samples at the slot's rate, as a successful check measured it; 0 otherwise.
    std::int32_t audibleLengthSamples = 0;
};

} // namespace Karvo::Pelorin
