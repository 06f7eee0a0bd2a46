/*
 * Counts heap allocations, mutex locks and file opens per thread by replacing the global
 * allocation operators and interposing C library functions. While at least one guard lives on the
 * calling thread, the counting replacements add to a thread-local tally, and they forward to the
 * real function either way. A guard copies the tally when it is made and later reports the
 * difference, so nested guards each see their own span. What other threads do is not seen.
 */
#include "RealtimeGuard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>

#if ! defined(PELORIN_SANITIZED)
// These are glibc's own entry points to its allocator. Being linked by name, they need no dlsym
// call, which may itself allocate and so re-enter the malloc defined below.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
#endif

namespace realtime
{
namespace
{
// The number of live guards on this thread. With a count instead of a flag, an inner guard can end
// while the outer one goes on counting.
thread_local int armed = 0;
// A running total that is not reset between guards; only differences from it have a meaning.
thread_local Violations counted;

// The raw allocator. Outside sanitizer builds malloc itself is interposed below (Eigen
// and C code allocate through it), so operator new must bypass it to count once;
// sanitizers own malloc, so there operator new counts and calls it.
#if defined(PELORIN_SANITIZED)
void* rawMalloc (std::size_t size) { return std::malloc (size); }
void* rawAligned (std::size_t alignment, std::size_t size) { return std::aligned_alloc (alignment, size); }
#else
void* rawMalloc (std::size_t size) { return __libc_malloc (size); }
void* rawAligned (std::size_t alignment, std::size_t size) { return __libc_memalign (alignment, size); }
#endif

// Finds the next definition of a symbol in library search order, which is the real function and
// not the interposer that asks for it.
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

// Must run on the thread that made the guard, because the count it lowers is thread-local.
RealtimeGuard::~RealtimeGuard()
{
    --armed;
}

// Subtracts the baseline from the current total: 7 allocations at construction and 9 now give 2.
// It has to be called on the guard's own thread, or the two tallies would be unrelated.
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
    // malloc may return null for a size of zero, which would look like a failure here, so at least
    // one byte is requested.
    if (void* memory = realtime::rawMalloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Forwards to the single-object form, which does the counting, so an array allocation counts
    // once.
    return operator new (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (armed > 0)
        ++counted.allocations;
    const auto align = static_cast<std::size_t> (alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 128.
    if (void* memory = realtime::rawAligned (align, (size + align - 1) / align * align))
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
    // Failure is reported as a null pointer, since this form must not throw.
    return realtime::rawMalloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

// All delete forms end in free, which accepts memory from either raw allocator, aligned or not.
// Releasing memory is not counted.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

#if ! defined(PELORIN_SANITIZED)
// C-level allocations (Eigen's aligned buffers, C libraries) count too.
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    if (armed > 0)
        ++counted.allocations;
    // Calling malloc here would recurse without end, so the glibc entry point does the work.
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    if (armed > 0)
        ++counted.allocations;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* memory, std::size_t size)
{
    // Each call counts as one allocation, even when the block could be resized in place.
    if (armed > 0)
        ++counted.allocations;
    return __libc_realloc (memory, size);
}

extern "C" int posix_memalign (void** memory, std::size_t alignment, std::size_t size)
{
    if (armed > 0)
        ++counted.allocations;
    *memory = __libc_memalign (alignment, size);
    return *memory != nullptr ? 0 : 12; // ENOMEM
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    if (armed > 0)
        ++counted.allocations;
    return __libc_memalign (alignment, size);
}
#endif

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // The lookup happens once, on the first call, and the pointer is kept for later calls.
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
    // The caller passes a third argument only when the flags can create a file, and reading an
    // absent one is undefined behaviour. O_TMPFILE consists of several bits, one shared with
    // O_DIRECTORY, so it is compared as a whole; a plain bit test would also match an ordinary
    // directory open.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list arguments;
        va_start (arguments, flags);
        mode = static_cast<mode_t> (va_arg (arguments, int));
        va_end (arguments);
    }
    return real (path, flags, mode);
}

// Interposed in its own right, because the C library's fopen need not go through the public `open`
// symbol.
extern "C" FILE* fopen (const char* path, const char* mode)
{
    using Fopen = FILE* (*) (const char*, const char*);
    static const Fopen real = realtime::next<Fopen> ("fopen");
    if (armed > 0)
        ++counted.fileOpens;
    return real (path, mode);
}
