#pragma once

// The rig slot an asset is loaded into, and the local browser's "Load into:" choice that
// names a slot in another order.

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

enum class LoadedAssetSlot : std::int32_t
{
    pedal = 0,
    amp = 1,
    cab = 2
};

// The local browser's target: 0 amp, 1 pedal, 2 cab (a plain int, as the browser keeps it).
using LocalBrowserTarget = int;

// [any thread] The slot of a target: 0 amp, 1 pedal, 2 cab, anything else amp.
LoadedAssetSlot slotForLocalTarget (LocalBrowserTarget target);

// [any thread] The target of a slot: pedal 1, amp 0, cab 2; 0 for a value of 3 or more.
LocalBrowserTarget localTargetForSlot (LoadedAssetSlot slot);

} // namespace Karvo::Pelorin::Tone3000
