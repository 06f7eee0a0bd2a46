#pragma once

// The rig's five slot access interfaces, in the rig's order; any may be null (a slot
// without that loader). The controller names it `Controller::SlotAccess`.

#include "rig/Access.h"
#include "rig/CabImpulseAccess.h"

namespace Karvo::Pelorin::Tone3000
{

struct RigSlotAccess
{
    Karvo::NeuralAmpLoader::Access* pedalModel = nullptr;
    Karvo::Pelorin::CabImpulseAccess* pedalImpulse = nullptr;
    Karvo::NeuralAmpLoader::Access* ampModel = nullptr;
    Karvo::NeuralAmpLoader::Access* cabModel = nullptr;
    Karvo::Pelorin::CabImpulseAccess* cabImpulse = nullptr;
};

} // namespace Karvo::Pelorin::Tone3000
