/*
 * Folds a name's bytes, in order, into a 32-bit seed.
 */
#include "models/Random.h"

namespace testmodels
{
std::uint32_t seedFromName(const char* name)
{
    std::uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c)
    {
        // Without the cast, bytes above 127 would hash differently where char is signed.
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619u;
    }
    return hash;
}
} // namespace testmodels
