#pragma once

// A float vector whose storage starts on a 64-byte boundary, so the vector kernels'
// aligned loads of packed weights and states never straddle a cache line. Copyable and
// movable like std::vector (the convolution layers that own one are both); a move keeps
// the address of the values, which the LSTM's kernel views rely on (its layers are
// therefore movable only).

#include <cstddef>
#include <new>
#include <vector>

namespace nam::kernels
{

template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept {}

    T* allocate (size_t count) { return static_cast<T*> (::operator new (count * sizeof (T), alignment)); }
    void deallocate (T* pointer, size_t) noexcept { ::operator delete (pointer, alignment); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept { return true; }
};

using AlignedFloats = std::vector<float, CacheLineAllocator<float>>;

// Rows rounded up to whole vectors of eight floats: the column length of packed weights.
constexpr int padded_rows (int rows)
{
    return (rows + 7) / 8 * 8;
}

} // namespace nam::kernels
