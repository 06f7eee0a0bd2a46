#pragma once

// The three model slots of a rig, numbered as the rig's per-slot selections and the
// settings file number them: 2 is the cab, 1 the pedal and anything else the amp. A
// header of its own, so that what only names a slot needs nothing of the rig processor.

namespace Karvo::Pelorin
{

enum ModelSlot : int
{
    amp = 0,
    pedal = 1,
    cab = 2
};

} // namespace Karvo::Pelorin
