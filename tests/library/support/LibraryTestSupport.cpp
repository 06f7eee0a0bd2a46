/*
 * Puts files on disk, reads them back as JSON, wipes the product folders and builds JSON objects
 * in memory, with no state kept between calls.
 */
#include "LibraryTestSupport.h"

#include "library/StoragePaths.h"

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
    return file;
}

juce::var readJsonFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    return juce::JSON::parse (file.loadFileAsString());
}

void clearProgramData()
{
    // Recursive, and found through HOME, so this relies on the process having a private home.
    StoragePaths::appDataProductDirectory().deleteRecursively();
    StoragePaths::documentsProductDirectory().deleteRecursively();
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto result = std::make_unique<juce::DynamicObject>();
    for (const auto& [name, value] : members)
        result->setProperty (name, value);
    // The var takes over the released object and counts its references.
    return juce::var (result.release());
}

} // namespace librarytest
