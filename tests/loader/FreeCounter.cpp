#include "FreeCounter.h"

namespace loadertest
{
namespace
{
thread_local int armed = 0;
thread_local size_t releaseCount = 0;
} // namespace

FreeCounter::FreeCounter() : start (releaseCount)
{
    ++armed;
}

FreeCounter::~FreeCounter()
{
    --armed;
}

size_t FreeCounter::releases() const
{
    return releaseCount - start;
}

} // namespace loadertest

#if ! defined(PELORIN_SANITIZED)
// glibc's own entry point: calling it needs no symbol lookup.
extern "C" void __libc_free (void*);

extern "C" void free (void* memory)
{
    if (loadertest::armed > 0 && memory != nullptr)
        ++loadertest::releaseCount;
    __libc_free (memory);
}
#endif
