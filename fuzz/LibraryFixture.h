#pragma once

// The model files that the library targets lay into every collection folder, and that
// their seeds' entries name (MakeSeedCorpora.cpp), so that seeded entries find their
// files and the readers go past the existence test.

#include "service/AssetCategory.h"

#include <juce_core/juce_core.h>

namespace fuzzlibrary
{

struct FixtureFile
{
    Karvo::Pelorin::Tone3000::AssetCategory category;
    const char* name;
    const char* format;
    const char* gear;
};

inline constexpr FixtureFile fixtureFiles[] = {
    { Karvo::Pelorin::Tone3000::AssetCategory::amp, "model-5-Twin.nam", "nam", "amp" },
    { Karvo::Pelorin::Tone3000::AssetCategory::ampCabCombo, "model-6-Combo_Lite.nam", "nam", "amp-cab" },
    { Karvo::Pelorin::Tone3000::AssetCategory::pedal, "model-7-Room.wav", "ir", "pedal" },
    { Karvo::Pelorin::Tone3000::AssetCategory::cab, "model-8-4x12.wav", "ir", "cab" },
};

// [any thread] The file's path below its collection folder, as an index entry holds it.
inline juce::String relativePathOf (const FixtureFile& file)
{
    const auto folder = Karvo::Pelorin::Tone3000::categoryFolderName (file.category);
    return folder.isEmpty() ? juce::String (file.name) : folder + "/" + file.name;
}

// [any thread] Writes the fixture's files below `collectionFolder` (a few bytes each).
inline void writeFixtureFiles (const juce::File& collectionFolder)
{
    for (const auto& file : fixtureFiles)
    {
        const auto target = collectionFolder.getChildFile (relativePathOf (file));
        target.getParentDirectory().createDirectory();
        target.replaceWithText ("{}");
    }
}

} // namespace fuzzlibrary
