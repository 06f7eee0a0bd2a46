#include "RealtimeGuard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>

namespace realtime
{
namespace
{
thread_local int armed = 0;
thread_local Violations counted;

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

RealtimeGuard::RealtimeGuard() : start (counted)
{
    ++armed;
}

RealtimeGuard::~RealtimeGuard()
{
    --armed;
}

Violations RealtimeGuard::violations() const
{
    Violations now = counted;
    now.allocations -= start.allocations;
    now.locks -= start.locks;
    now.fileOpens -= start.fileOpens;
    return now;
}

} // namespace realtime

using realtime::armed;
using realtime::counted;

void* operator new (std::size_t size)
{
    if (armed > 0)
        ++counted.allocations;
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (armed > 0)
        ++counted.allocations;
    const auto align = static_cast<std::size_t> (alignment);
    if (void* memory = std::aligned_alloc (align, (size + align - 1) / align * align))
        return memory;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (armed > 0)
        ++counted.allocations;
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const Lock real = realtime::next<Lock> ("pthread_mutex_lock");
    if (armed > 0)
        ++counted.locks;
    return real (mutex);
}

extern "C" int open (const char* path, int flags, ...)
{
    using Open = int (*) (const char*, int, ...);
    static const Open real = realtime::next<Open> ("open");
    if (armed > 0)
        ++counted.fileOpens;
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list arguments;
        va_start (arguments, flags);
        mode = static_cast<mode_t> (va_arg (arguments, int));
        va_end (arguments);
    }
    return real (path, flags, mode);
}

extern "C" FILE* fopen (const char* path, const char* mode)
{
    using Fopen = FILE* (*) (const char*, const char*);
    static const Fopen real = realtime::next<Fopen> ("fopen");
    if (armed > 0)
        ++counted.fileOpens;
    return real (path, mode);
}
