#pragma once

// The three model slots of a rig, numbered as the rig's per-slot selections and the
// settings file number them: 2 is the cab, 1 the pedal and anything else the amp. A
// header of its own, so that what only names a slot needs nothing of the rig processor.
//
// An unscoped enumeration, so that a slot indexes the rig's per-slot arrays as it is; its
// names stay out of Karvo::Pelorin (ModelSlot::cab, or Processor::cab).

namespace Karvo::Pelorin
{

namespace ModelSlotNumbers
{

enum ModelSlot : int
{
    amp = 0,
    pedal = 1,
    cab = 2
};

} // namespace ModelSlotNumbers

using ModelSlotNumbers::ModelSlot;

} // namespace Karvo::Pelorin
