#pragma once

// The rig is itself the access object of its amp model slot and of its cab impulse
// response. Both interfaces declare wasRestoredFromState() with the same signature, and a
// single override in the rig would answer for both slots; these two thin bases route each
// interface's question to a question of its own.

#include "Access.h"
#include "CabImpulseAccess.h"

namespace Karvo::Pelorin
{

class AmpModelAccessBase : public Karvo::NeuralAmpLoader::Access
{
public:
    bool wasRestoredFromState() final { return ampModelWasRestoredFromState(); }

protected:
    virtual bool ampModelWasRestoredFromState() = 0;
};

class CabImpulseAccessBase : public CabImpulseAccess
{
public:
    bool wasRestoredFromState() final { return cabImpulseWasRestoredFromState(); }

protected:
    virtual bool cabImpulseWasRestoredFromState() = 0;
};

} // namespace Karvo::Pelorin
