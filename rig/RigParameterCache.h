#pragma once

// The rig's copy of its 19 parameter values. The parameter listener and the resync write
// it from whichever thread changes a parameter (the host's audio thread included); the
// audio thread reads one snapshot per block. Every field is a lock-free atomic.

#include <juce_core/juce_core.h>

#include <atomic>

namespace Karvo::Pelorin
{

struct RigParameterCache
{
    // One block's view of the cache.
    struct Snapshot
    {
        float gate, in, mix, namGain, pedalGain, pedalMix, out, irGain, postEqLow, postEqMid, postEqHigh, lite;
        bool power, pedalBypass, namBypass, irBypass;
        int ampPdcOffset, pedalPdcOffset, cabPdcOffset;
    };

    static constexpr int numParameters = 19;

    // The identifier of each index, in the order of declaration of the identifiers.
    static const juce::String& identifierAt (int index) noexcept;

    // The default of the parameter at that index in the rig's parameter layout; the value a
    // missing parameter reads as. [any thread]
    static float defaultAt (int index) noexcept;

    // Stores a raw value under its identifier (bools from >= 0.5, offsets rounded; a value
    // that is not finite stores the parameter's default); false for an identifier that is
    // none of the 19. [any thread]
    bool store (const juce::String& parameterId, float rawValue) noexcept;

    // The same by index (see identifierAt). [any thread]
    void storeAt (int index, float rawValue) noexcept;

    // All fields at once, each read relaxed. [any thread]
    Snapshot snapshot() const noexcept;

    // Defaults of a missing parameter (defaultAt).
    std::atomic<float> gate { -64.0f }, in { 0.0f }, mix { 100.0f }, namGain { 0.0f }, pedalGain { 0.0f },
        pedalMix { 100.0f }, out { 0.0f }, irGain { 0.0f }, postEqLow { 0.0f }, postEqMid { 0.0f },
        postEqHigh { 0.0f }, lite { 0.0f };
    std::atomic<bool> power { false }, pedalBypass { false }, namBypass { false }, irBypass { false };
    std::atomic<int> ampPdcOffset { 0 }, pedalPdcOffset { 0 }, cabPdcOffset { 0 };
};

} // namespace Karvo::Pelorin
