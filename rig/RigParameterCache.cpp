/*
 * Keeps the latest raw value of each rig parameter in its own atomic, reached by index or by
 * identifier. A write by identifier searches identifierAt for the index, then storeAt cleans the
 * value and converts it to the field's type; readers take plain numbers through snapshot.
 * identifierAt, defaultAt and storeAt share one index numbering, so a parameter moved in one
 * switch must move in the others.
 */
#include "RigParameterCache.h"

#include "ParameterIds.h"

#include <cmath>

namespace Karvo::Pelorin
{

// An index without a case of its own, 18 as well as -1 or 19, gives the power identifier, so
// callers keep to 0 up to numParameters - 1.
const juce::String& RigParameterCache::identifierAt (int index) noexcept
{
    namespace ids = ParameterIds;

    switch (index)
    {
        case 0: return ids::mix;
        case 1: return ids::in;
        case 2: return ids::out;
        case 3: return ids::namGain;
        case 4: return ids::pedalGain;
        case 5: return ids::pedalMix;
        case 6: return ids::pedalBypass;
        case 7: return ids::namBypass;
        case 8: return ids::lite;
        case 9: return ids::irBypass;
        case 10: return ids::pedalPdcOffset;
        case 11: return ids::ampPdcOffset;
        case 12: return ids::cabPdcOffset;
        case 13: return ids::irGain;
        case 14: return ids::postEqLow;
        case 15: return ids::postEqMid;
        case 16: return ids::postEqHigh;
        case 17: return ids::gate;
        default: return ids::power;
    }
}

// Compares strings until the first match, so power, at index 18, costs all 19 comparisons; a
// caller that knows the index can use storeAt directly.
bool RigParameterCache::store (const juce::String& id, float raw) noexcept
{
    for (int index = 0; index < numParameters; ++index)
    {
        if (identifierAt (index) == id)
        {
            storeAt (index, raw);
            return true;
        }
    }

    return false;
}

// These values repeat the field initialisers in the header; change both together.
float RigParameterCache::defaultAt (int index) noexcept
{
    switch (index)
    {
        case 0: return 100.0f;  // mix
        case 5: return 100.0f;  // pedalMix
        case 17: return -64.0f; // gate
        default: return 0.0f;   // gains, EQ, offsets, and every switch off
    }
}

void RigParameterCache::storeAt (int index, float raw) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // A host may set NaN or an infinity: the rig plays the parameter's default instead.
    if (! std::isfinite (raw))
        raw = defaultAt (index);

    // Both conversions come after the finite check, because lround has no defined result for NaN
    // or infinity. 0.5 counts as on, and halves round away from zero: an offset of -2.5 becomes
    // -3.
    const bool on = raw >= 0.5f;
    const int rounded = static_cast<int> (std::lround (raw));

    switch (index)
    {
        case 0: mix.store (raw, relaxed); break;
        case 1: in.store (raw, relaxed); break;
        case 2: out.store (raw, relaxed); break;
        case 3: namGain.store (raw, relaxed); break;
        case 4: pedalGain.store (raw, relaxed); break;
        case 5: pedalMix.store (raw, relaxed); break;
        case 6: pedalBypass.store (on, relaxed); break;
        case 7: namBypass.store (on, relaxed); break;
        case 8: lite.store (raw, relaxed); break;
        case 9: irBypass.store (on, relaxed); break;
        case 10: pedalPdcOffset.store (rounded, relaxed); break;
        case 11: ampPdcOffset.store (rounded, relaxed); break;
        case 12: cabPdcOffset.store (rounded, relaxed); break;
        case 13: irGain.store (raw, relaxed); break;
        case 14: postEqLow.store (raw, relaxed); break;
        case 15: postEqMid.store (raw, relaxed); break;
        case 16: postEqHigh.store (raw, relaxed); break;
        case 17: gate.store (raw, relaxed); break;
        case 18: power.store (on, relaxed); break;
        // Unlike identifierAt, an index out of range touches no field.
        default: break;
    }
}

// Each value is whole, but the set is not taken in one step: a store that lands between two loads
// shows only if its field is read later.
RigParameterCache::Snapshot RigParameterCache::snapshot() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Snapshot s;
    s.gate = gate.load (relaxed);
    s.in = in.load (relaxed);
    s.mix = mix.load (relaxed);
    s.namGain = namGain.load (relaxed);
    s.pedalGain = pedalGain.load (relaxed);
    s.pedalMix = pedalMix.load (relaxed);
    s.out = out.load (relaxed);
    s.irGain = irGain.load (relaxed);
    s.postEqLow = postEqLow.load (relaxed);
    s.postEqMid = postEqMid.load (relaxed);
    s.postEqHigh = postEqHigh.load (relaxed);
    s.lite = lite.load (relaxed);
    s.power = power.load (relaxed);
    s.pedalBypass = pedalBypass.load (relaxed);
    s.namBypass = namBypass.load (relaxed);
    s.irBypass = irBypass.load (relaxed);
    s.ampPdcOffset = ampPdcOffset.load (relaxed);
    s.pedalPdcOffset = pedalPdcOffset.load (relaxed);
    s.cabPdcOffset = cabPdcOffset.load (relaxed);
    return s;
}

} // namespace Karvo::Pelorin
