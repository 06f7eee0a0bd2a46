#pragma once

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

// A copy of the impulse response a slot holds; all three members are empty when it holds
// none. It owns its members, so the caller may keep it. The slot access interface hands it
// out under the name CabImpulseAccess::CurrentImpulseResponse.
//
// No destructor is declared: the implicit one releases the path, the bytes and the name in
// that order, and declaring one would take away the implicit moves.
struct CurrentImpulseResponse
{
    // Display name.
    juce::String name;
    // The complete bytes of the impulse-response file.
    juce::MemoryBlock bytes;
    // Full path of the file the bytes came from; empty when they came from none.
    juce::String path;
};

} // namespace Karvo::Pelorin
