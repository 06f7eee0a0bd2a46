/*
 * Turns the library setting into a root folder that can be used, and puts the setting right when
 * its value was refused. resolve reads the file without changing it and notes a refusal in the
 * returned object; repairSettingIfNeeded acts on that note later, so the caller decides when the
 * file is written. A missing file, key or text gives the default root with no rewrite.
 */
#include "library/LibraryLocation.h"

#include "library/LibraryFiles.h"
#include "library/StoragePaths.h"

namespace Karvo::Pelorin::Tone3000
{

bool LibraryLocation::isInsideTemporaryLocation (const juce::File& folder)
{
    // On macOS "/tmp" is a link to "/private/tmp", and the test below compares paths without
    // following links, so both spellings are listed.
    const juce::File temporaryFolders[] { juce::File::getSpecialLocation (juce::File::tempDirectory),
                                          juce::File ("/private/tmp"),
                                          juce::File ("/tmp") };

    for (const auto& temporary : temporaryFolders)
        if (folder == temporary || folder.isAChildOf (temporary))
            return true;

    return false;
}

LibraryLocation LibraryLocation::resolve (const juce::File& settingsFile)
{
    LibraryLocation location;

    if (settingsFile.getFullPathName().isNotEmpty() && settingsFile.existsAsFile())
    {
        const auto parsed = LibraryFiles::readJson (settingsFile);
        juce::String text;

        if (auto* object = parsed.getDynamicObject(); object != nullptr && object->hasProperty ("libraryDirectory"))
            text = object->getProperty ("libraryDirectory").toString();

        if (text.isNotEmpty())
        {
            // JUCE path parsing: a leading "~" stands for the home folder. A relative text
            // names no folder of its own (it would follow whatever working folder the host
            // has), so it is refused like any other unusable value.
            const auto candidate = juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();

            // A refused value leaves root empty, which is what makes the default apply further
            // down. The empty path is tested first because a relative text became an empty File
            // above.
            if (candidate.getFullPathName().isEmpty() || ! candidate.isDirectory()
                || isInsideTemporaryLocation (candidate))
                location.rewriteSetting = true;
            else
                location.root = candidate;
        }
    }

    if (location.root.getFullPathName().isEmpty())
        location.root = StoragePaths::permanentLibraryRootDirectory();

    location.root.createDirectory();
    return location;
}

void LibraryLocation::repairSettingIfNeeded (const juce::File& settingsFile) const
{
    if (! rewriteSetting || settingsFile.getFullPathName().isEmpty())
        return;

    settingsFile.getParentDirectory().createDirectory();

    // The var takes over the released object and frees it with its last reference.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("libraryDirectory", root.getFullPathName());
    LibraryFiles::writeJson (settingsFile, juce::var (object.release()));
}

} // namespace Karvo::Pelorin::Tone3000
