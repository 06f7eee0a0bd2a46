/*
 * Translates slot numbers through one constant table: a slot indexes its row directly, and a
 * browser target is searched for. Both ways fall back to the amp row, so callers always get a
 * valid slot. Choosing a slot for a file uses plain tests instead.
 */
#include "library/LoadedAssetSlot.h"

#include <iterator>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// One row per slot, in LoadedAssetSlot's order: what it is in each of the other orders.
struct SlotNumbers
{
    LoadedAssetSlot slot;
    ModelSlot rigSlot;
    LocalBrowserTarget localTarget;
    AssetCategory category;
};

// rowOf uses the slot's value as index, so the rows must stay in the enum's order.
constexpr SlotNumbers slots[] {
    { LoadedAssetSlot::pedal, ModelSlot::pedal, 1, AssetCategory::pedal },
    { LoadedAssetSlot::amp, ModelSlot::amp, 0, AssetCategory::amp },
    { LoadedAssetSlot::cab, ModelSlot::cab, 2, AssetCategory::cab },
};

constexpr const SlotNumbers& ampRow = slots[(int) LoadedAssetSlot::amp];

const SlotNumbers& rowOf (LoadedAssetSlot slot)
{
    const auto index = (int) slot;
    // The enum can hold a number outside its names; 3 or -1 gives the amp row instead of reading
    // past the table.
    return index >= 0 && index < (int) std::size (slots) ? slots[index] : ampRow;
}

template <typename Matches>
const SlotNumbers& rowWhere (Matches&& matches)
{
    for (const auto& row : slots)
        if (matches (row))
            return row;
    return ampRow;
}

} // namespace

LoadedAssetSlot slotForLocalTarget (LocalBrowserTarget target)
{
    return rowWhere ([target] (const SlotNumbers& row) { return row.localTarget == target; }).slot;
}

LocalBrowserTarget localTargetForSlot (LoadedAssetSlot slot)
{
    return rowOf (slot).localTarget;
}

ModelSlot rigSlotFor (LoadedAssetSlot slot)
{
    return rowOf (slot).rigSlot;
}

AssetCategory slotCategory (LoadedAssetSlot slot)
{
    return rowOf (slot).category;
}

LoadedAssetSlot slotForAsset (AssetCategory category, AssetKind kind)
{
    // Tested before the kind, so an impulse response filed as a pedal goes to the pedal slot.
    if (category == AssetCategory::pedal)
        return LoadedAssetSlot::pedal;
    if (category == AssetCategory::cab || kind == AssetKind::ir)
        return LoadedAssetSlot::cab;
    return LoadedAssetSlot::amp;
}

} // namespace Karvo::Pelorin::Tone3000
