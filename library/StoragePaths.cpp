/*
 * Builds each path from a per-user system folder, the company name and a product name, with fixed
 * names below. The variable names come from PluginIdentity and pass through legalDirectoryName().
 * Changing one moves the place where data is looked for, and nothing here moves existing data
 * along.
 */
#include "library/StoragePaths.h"

#include "rig/PluginIdentity.h"

namespace Karvo::Pelorin::Tone3000
{

// Trimming comes after the illegal characters are removed, since that can leave bare spaces: "? ?"
// becomes " ", then nothing, and the fallback is used. An empty name would drop a folder level.
juce::String StoragePaths::legalDirectoryName (const juce::String& name, const juce::String& fallback)
{
    const auto legal = juce::File::createLegalFileName (name).trim();
    return legal.isEmpty() ? fallback : legal;
}

juce::String StoragePaths::companyDirectoryName()
{
    return legalDirectoryName (PluginIdentity::get().companyName, "Company");
}

juce::String StoragePaths::productDirectoryName()
{
    return legalDirectoryName (PluginIdentity::get().documentsProductName, "Product");
}

juce::String StoragePaths::settingsProductDirectoryName()
{
    return legalDirectoryName (PluginIdentity::get().productName, "Product");
}

// Callers have to test for the empty File before they build a path on it.
juce::File StoragePaths::sharedAppGroupDirectory()
{
    return {};
}

juce::File StoragePaths::appDataProductDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (companyDirectoryName())
        .getChildFile (settingsProductDirectoryName());
}

juce::File StoragePaths::tone3000AppDataDirectory()
{
    return appDataProductDirectory().getChildFile ("Tone3000");
}

juce::File StoragePaths::recentModelsFile()
{
    return tone3000AppDataDirectory().getChildFile ("recent-models.json");
}

juce::File StoragePaths::tempRootDirectory()
{
    return appDataProductDirectory().getChildFile ("temp");
}

juce::File StoragePaths::librarySettingsFile()
{
    return appDataProductDirectory().getChildFile ("tone3000-settings.json");
}

juce::File StoragePaths::documentsProductDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (companyDirectoryName())
        .getChildFile (productDirectoryName());
}

// Parent of both the favourites and the created folder, so a change here moves the two together.
juce::File StoragePaths::permanentLibraryRootDirectory()
{
    return documentsProductDirectory().getChildFile ("Library");
}

juce::File StoragePaths::favoritesLibraryDirectory()
{
    return permanentLibraryRootDirectory().getChildFile ("Favorites");
}

juce::File StoragePaths::createdLibraryDirectory()
{
    return permanentLibraryRootDirectory().getChildFile ("Created");
}

} // namespace Karvo::Pelorin::Tone3000
