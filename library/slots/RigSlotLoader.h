#pragma once

// Puts files into the rig's slots through their access interfaces. A slot holds either a
// model or an impulse response: loading one clears the other, and an impulse response the
// slot refuses leaves the slot as it was and shows the slot's warning. The amp slot takes
// models only. Records of what a slot holds are the caller's.

#include "library/LoadedAssetSlot.h"
#include "library/slots/RigSlotAccess.h"
#include "service/AssetCategory.h"
#include "service/AssetKind.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Karvo::Pelorin::Tone3000
{

class RigSlotLoader
{
public:
    // What a file loaded from its bytes turned out to be.
    struct FileLoad
    {
        AssetCategory category = AssetCategory::amp;
        bool slimmable = false;
    };

    explicit RigSlotLoader (const RigSlotAccess& slotAccess) : access (slotAccess) {}

    // [message thread] A library file into the slot its category and kind name: a pedal into
    // the pedal slot, a cab or any impulse response into the cab slot, anything else into
    // the amp slot, the model read at `slimmableSize`. Nothing when a slot refused the file.
    std::optional<LoadedAssetSlot> loadLibraryFile (const juce::File& file, AssetCategory category, AssetKind kind,
                                                    double slimmableSize) const;

    // [message thread] A file from disk into `slot`, from its bytes: `formatWord` ("nam",
    // "ir") names what it holds. Nothing when the file is empty or unreadable, or the slot
    // refused it (the amp slot refuses all but models).
    std::optional<FileLoad> loadFileBytes (LoadedAssetSlot slot, const juce::File& file, const juce::String& formatWord) const;

private:
    const RigSlotAccess& access;
};

} // namespace Karvo::Pelorin::Tone3000
