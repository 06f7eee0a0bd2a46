/*
 * Keeps a byte total per thread that grows with each accepted charge while a ModelMemoryScope is
 * open, and refuses a charge that would pass max_model_bytes. Nested scopes share the total and
 * remember only where they started. The size helpers saturate at SIZE_MAX, so an overflowing size
 * is refused instead of wrapping to a small one.
 */
#include "ModelMemory.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace nam
{
namespace
{
thread_local std::size_t runningTotal = 0;
thread_local int openScopes = 0;

[[noreturn]] void refuse()
{
    throw std::runtime_error ("Model sizes need more than " + std::to_string (max_model_bytes >> 20) + " MB of memory.");
}
} // namespace

std::size_t model_bytes (std::size_t element_bytes, std::initializer_list<std::int64_t> counts)
{
    std::size_t product = element_bytes;
    for (const auto count : counts)
    {
        if (count < 0)
            return 0;
        if (__builtin_mul_overflow (product, static_cast<std::size_t> (count), &product))
            return SIZE_MAX;
    }
    return product;
}

std::size_t saturating_sum (std::initializer_list<std::size_t> parts)
{
    std::size_t sum = 0;
    for (const auto part : parts)
        if (__builtin_add_overflow (sum, part, &sum))
            return SIZE_MAX;
    return sum;
}

void charge_model_memory (std::size_t bytes)
{
    if (openScopes == 0)
    {
        if (bytes > max_model_bytes)
            refuse();
        return;
    }
    // Comparing with the room left cannot overflow: at 200 MB, a charge of 60 MB exceeds the
    // remaining 56 and is refused, leaving the total unchanged. The min keeps the subtraction from
    // wrapping when the scope started above the bound.
    if (bytes > max_model_bytes - std::min (runningTotal, max_model_bytes))
        refuse();
    runningTotal += bytes;
}

ModelMemoryScope::ModelMemoryScope (std::size_t held)
{
    if (openScopes == 0)
        runningTotal = held;
    ++openScopes;
    start = runningTotal;
}

ModelMemoryScope::~ModelMemoryScope()
{
    --openScopes;
}

std::size_t ModelMemoryScope::charged() const
{
    return runningTotal - start;
}

} // namespace nam
