#include "library/LoadedAssetSlot.h"

namespace Karvo::Pelorin::Tone3000
{

LoadedAssetSlot slotForLocalTarget (LocalBrowserTarget target)
{
    switch (target)
    {
        case 1: return LoadedAssetSlot::pedal;
        case 2: return LoadedAssetSlot::cab;
        default: return LoadedAssetSlot::amp;
    }
}

LocalBrowserTarget localTargetForSlot (LoadedAssetSlot slot)
{
    switch (slot)
    {
        case LoadedAssetSlot::pedal: return 1;
        case LoadedAssetSlot::cab: return 2;
        case LoadedAssetSlot::amp:
        default: return 0;
    }
}

} // namespace Karvo::Pelorin::Tone3000
