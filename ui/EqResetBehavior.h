#pragma once

namespace Karvo::Pelorin
{

// Which model loads set the three post-EQ parameters back to their defaults. All three
// false is the "Don't reset" choice.
struct EqResetBehavior
{
    bool resetOnPedalLoad = false;
    bool resetOnAmpLoad = false;
    bool resetOnCabLoad = false;
};

} // namespace Karvo::Pelorin
