#pragma once

// A fixed-size, zero-filled float array on a 64-byte boundary, so that the vector
// kernels' loads never straddle a cache line. Movable, not copyable; moving keeps the
// address of the values, which the kernels' views rely on.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace nam::lstm
{

class AlignedFloats
{
public:
    AlignedFloats() = default;

    // count zeros. [loader thread]
    explicit AlignedFloats (size_t count_) : values (allocate (count_)), count (count_) {}

    float* data() { return values.get(); }
    const float* data() const { return values.get(); }
    size_t size() const { return count; }
    float& operator[] (size_t index) { return values[index]; }
    const float& operator[] (size_t index) const { return values[index]; }

private:
    static constexpr std::align_val_t alignment { 64 };

    struct Release
    {
        void operator() (float* memory) const { ::operator delete[] (memory, alignment); }
    };

    static float* allocate (size_t count_)
    {
        if (count_ == 0)
            return nullptr;
        auto* memory = static_cast<float*> (::operator new[] (count_ * sizeof (float), alignment));
        std::memset (memory, 0, count_ * sizeof (float));
        return memory;
    }

    std::unique_ptr<float[], Release> values;
    size_t count = 0;
};

} // namespace nam::lstm
