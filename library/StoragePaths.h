#pragma once

// The folders and files in which the program keeps its own data: the per-user application
// data folder (settings, recent models, temporary download sessions) and the per-user
// documents folder (the model library). Static functions without state; none of them
// touches the disk.
//
// Application data is named after the settings product name, documents after the product
// name; both are "Pelorin" in this build but stay separate constants, so either folder
// can be renamed without moving the other.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

struct StoragePaths
{
    // [any thread] `name` made a legal file name and trimmed; `fallback` when nothing is left.
    static juce::String legalDirectoryName (const juce::String& name, const juce::String& fallback);

    // [any thread] The company folder name; "Company" when the name has no legal character.
    static juce::String companyDirectoryName();
    // [any thread] The documents product folder name; "Product" when empty.
    static juce::String productDirectoryName();
    // [any thread] The application-data product folder name; "Product" when empty.
    static juce::String settingsProductDirectoryName();

    // [any thread] No shared application-group folder exists on this platform: an empty path.
    static juce::File sharedAppGroupDirectory();

    // [any thread] application data / company / settings product
    static juce::File appDataProductDirectory();
    // [any thread] appDataProductDirectory() / "Tone3000"
    static juce::File tone3000AppDataDirectory();
    // [any thread] appDataProductDirectory() / "Tone3000" / "recent-models.json"
    static juce::File recentModelsFile();
    // [any thread] appDataProductDirectory() / "temp"
    static juce::File tempRootDirectory();
    // [any thread] appDataProductDirectory() / "tone3000-settings.json", the library location setting.
    static juce::File librarySettingsFile();

    // [any thread] documents / company / product
    static juce::File documentsProductDirectory();
    // [any thread] The default library root, whatever the location setting says.
    static juce::File permanentLibraryRootDirectory();
    static juce::File favoritesLibraryDirectory();
    static juce::File createdLibraryDirectory();
};

} // namespace Karvo::Pelorin::Tone3000
