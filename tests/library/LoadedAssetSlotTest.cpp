// The one translation between the three numberings of the rig's slots: the controller's
// (pedal, amp, cab), the rig's (amp, pedal, cab) and the local browser's targets (0 amp,
// 1 pedal, 2 cab), the category each slot's files stand for and the slot a file goes to.

#include "library/LoadedAssetSlot.h"

#include <gtest/gtest.h>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

TEST (LoadedAssetSlotTest, eachSlotIsTheSameSlotInEveryOrder)
{
    struct Row
    {
        LoadedAssetSlot slot;
        int slotNumber;
        ModelSlot rigSlot;
        int rigNumber;
        LocalBrowserTarget target;
        AssetCategory category;
    };

    // The controller puts the pedal first (pedal 0, amp 1) while the rig and the browser both put
    // the amp first (amp 0, pedal 1); the cab is 2 in all three. A plain cast between the enums
    // would therefore swap pedal and amp and still look right for the cab, so each row spells out
    // every number.
    constexpr Row rows[] {
        { LoadedAssetSlot::pedal, 0, ModelSlot::pedal, 1, 1, AssetCategory::pedal },
        { LoadedAssetSlot::amp, 1, ModelSlot::amp, 0, 0, AssetCategory::amp },
        { LoadedAssetSlot::cab, 2, ModelSlot::cab, 2, 2, AssetCategory::cab },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.slotNumber);
        EXPECT_EQ ((int) row.slot, row.slotNumber);
        EXPECT_EQ ((int) row.rigSlot, row.rigNumber);
        EXPECT_EQ (rigSlotFor (row.slot), row.rigSlot);
        EXPECT_EQ (localTargetForSlot (row.slot), row.target);
        EXPECT_EQ (slotForLocalTarget (row.target), row.slot);
        EXPECT_EQ (slotCategory (row.slot), row.category);
    }
}

TEST (LoadedAssetSlotTest, aFileGoesToTheSlotOfItsCategoryAndAnyImpulseResponseToTheCab)
{
    struct Case
    {
        AssetCategory category;
        AssetKind kind;
        LoadedAssetSlot slot;
    };

    // The rows show the precedence. The pedal category keeps even an impulse response, so pedal
    // with ir gives pedal. After that either the cab category or the ir kind gives the cab, and
    // what is left, an unknown kind included, gives the amp.
    constexpr Case cases[] {
        { AssetCategory::pedal, AssetKind::nam, LoadedAssetSlot::pedal },
        { AssetCategory::pedal, AssetKind::ir, LoadedAssetSlot::pedal },
        { AssetCategory::cab, AssetKind::nam, LoadedAssetSlot::cab },
        { AssetCategory::amp, AssetKind::ir, LoadedAssetSlot::cab },
        { AssetCategory::outboard, AssetKind::ir, LoadedAssetSlot::cab },
        { AssetCategory::amp, AssetKind::nam, LoadedAssetSlot::amp },
        { AssetCategory::ampCabCombo, AssetKind::nam, LoadedAssetSlot::amp },
        { AssetCategory::outboard, AssetKind::unknown, LoadedAssetSlot::amp },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.category);
        SCOPED_TRACE ((int) c.kind);
        EXPECT_EQ (slotForAsset (c.category, c.kind), c.slot);
    }
}

TEST (LoadedAssetSlotTest, numbersOutsideTheSlotsAreTheAmp)
{
    // -1 and 3 sit directly beside the valid range 0 to 2, where a wrong bound would show first.
    for (const int outside : { -1, 3, 7 })
    {
        SCOPED_TRACE (outside);
        EXPECT_EQ (slotForLocalTarget (outside), LoadedAssetSlot::amp);
        // The cast yields a value that names no slot. The amp fallback is 0 here because this is a
        // browser target; the controller's own number for the amp is 1.
        EXPECT_EQ (localTargetForSlot ((LoadedAssetSlot) outside), 0);
        EXPECT_EQ (rigSlotFor ((LoadedAssetSlot) outside), ModelSlot::amp);
        EXPECT_EQ (slotCategory ((LoadedAssetSlot) outside), AssetCategory::amp);
    }
}

} // namespace
} // namespace librarytest
