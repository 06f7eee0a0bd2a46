// The settings file as another program or a user's editor may leave it: written where the
// store looks, then read through every typed reader.

#include "FuzzTarget.h"
#include "InputFile.h"

#include "ui/SettingsStore.h"

namespace
{
juce::File settingsFolder()
{
    static const juce::File folder = [] {
        auto created = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("pelorin-fuzz-settings", {}, false);
        created.createDirectory();
        Karvo::Pelorin::SettingsStore::setApplicationDataDirectoryForTesting (created);
        return created;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace store = Karvo::Pelorin::SettingsStore;
    settingsFolder();
    const auto file = store::getSettingsFile();
    file.getParentDirectory().createDirectory();
    fuzzinput::writeFile (file, data, size);

    store::readAutoLoadFirstModelOnClick();
    store::readLocalBrowserRootDirectory();
    store::readTunerAutoMute();
    store::readPostEqResetOnLoad();
    store::readEditorZoom();
    store::readAppearanceMode();
    const auto root = store::load();
    store::getString (store::getSection (root, "browser"), "sort", "trending");
    return 0;
}
