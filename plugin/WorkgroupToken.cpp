/*
 * Ends a thread's workgroup membership: leaves first, then lets the reference go.
 */
#include "plugin/WorkgroupToken.h"

namespace Karvo::Pelorin::Trellis
{

void WorkgroupToken::reset() noexcept
{
    joined.leave();
    joined.release();
}

} // namespace Karvo::Pelorin::Trellis
