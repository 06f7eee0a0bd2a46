#pragma once

// The rig's three model slots are numbered in three orders, and this is the one place that
// translates between them: the slots of the controller and its records (LoadedAssetSlot:
// pedal, amp, cab, the order of the browser tree's slot prefixes); the rig's slots
// (ModelSlot, rig/ModelSlot.h: amp, pedal, cab, as the rig's selections and the settings
// number them); and the local browser's "Load into:" choice (LocalBrowserTarget: 0 amp,
// 1 pedal, 2 cab). Each slot also has the category its files stand for when nothing else
// names one: pedal, amp or cab, and the slot a file of a category goes to.

#include "rig/ModelSlot.h"
#include "service/AssetCategory.h"
#include "service/AssetKind.h"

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

// [any thread] The rig's slot of a slot; the amp for a value of 3 or more.
ModelSlot rigSlotFor (LoadedAssetSlot slot);

// [any thread] The category a slot's files stand for: pedal, amp or cab; amp for a value
// of 3 or more.
AssetCategory slotCategory (LoadedAssetSlot slot);

// [any thread] The slot a file of `category` and `kind` goes to: a pedal's the pedal, a
// cab's or any impulse response the cab, anything else the amp.
LoadedAssetSlot slotForAsset (AssetCategory category, AssetKind kind);

} // namespace Karvo::Pelorin::Tone3000
