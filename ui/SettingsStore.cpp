/*
 * Moves single preferences between the settings file and typed values through a few shared steps.
 * A reader loads the whole file, takes one section, looks up one key and applies its default when
 * the value is void. A writer goes through writeValue, which loads the tree, changes one key in it
 * and saves it. load, getSection and getOrCreateSection each yield an object whatever the file
 * held, so a damaged file ends in defaults. The only state kept in memory is the test folder,
 * which load and save both reach through getSettingsFile.
 */
#include "SettingsStore.h"

#include "loader/BoundedJson.h"
#include "rig/PluginIdentity.h"

namespace Karvo::Pelorin::SettingsStore
{
namespace
{

// JUCE counts arrays as objects too (both are reference-counted), so an object of the
// file means a DynamicObject.
bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

// The static is built on first use and returned by reference so that the test setter can assign to
// it. An empty File stands for no override.
juce::File& applicationDataDirectoryOverride()
{
    static juce::File folder;
    return folder;
}

juce::File applicationDataDirectory()
{
    const auto& folder = applicationDataDirectoryOverride();
    if (folder != juce::File())
        return folder;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

// The member `key` of `section`, void when the section is not an object or lacks the key.
juce::var memberOf (const juce::var& section, const juce::Identifier& key)
{
    if (auto* object = section.getDynamicObject())
        return object->getProperty (key);
    return {};
}

// The returned var holds its own value or reference, so it outlives the tree that load() built for
// this one call.
juce::var readValue (const juce::Identifier& section, const juce::Identifier& key)
{
    return memberOf (getSection (load(), section), key);
}

} // namespace

juce::File getSettingsFile()
{
    // The same layout on every platform: company, then product folder, below the per-user
    // application data folder (on macOS ~/Library/Korvel/Pelorin, on Linux
    // ~/.config/Korvel/Pelorin).
    const auto& identity = PluginIdentity::get();
    // createLegalFileName drops characters such as slashes, so neither name can add a folder level
    // of its own.
    return applicationDataDirectory()
        .getChildFile (juce::File::createLegalFileName (identity.companyName))
        .getChildFile (juce::File::createLegalFileName (identity.productName))
        .getChildFile ("settings.json");
}

void setApplicationDataDirectoryForTesting (const juce::File& folder)
{
    applicationDataDirectoryOverride() = folder;
}

juce::var load()
{
    const auto file = getSettingsFile();
    juce::MemoryBlock bytes;

    // The file's bytes are checked (UTF-8, nesting, numbers) before any parser sees them:
    // a user may edit it, or another program may leave anything there.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile() && file.loadFileAsData (bytes))
        if (auto parsed = parseBoundedJson (bytes); isJsonObject (parsed))
            return parsed;

    return juce::var (new juce::DynamicObject());
}

juce::var getSection (const juce::var& root, const juce::Identifier& name)
{
    if (auto section = memberOf (root, name); isJsonObject (section))
        return section;
    return juce::var (new juce::DynamicObject());
}

juce::String getString (const juce::var& section, const juce::Identifier& key, const juce::String& defaultText)
{
    // Only a void value takes the default. A stored empty string is returned as it is.
    if (const auto value = memberOf (section, key); ! value.isVoid())
        return value.toString();
    return defaultText;
}

juce::DynamicObject* getOrCreateSection (juce::DynamicObject& root, const juce::Identifier& name)
{
    if (auto* section = root.getProperty (name).getDynamicObject())
        return section;

    // The var stored in `root` keeps the new object alive through its reference count. The caller
    // gets a borrowed pointer, valid only while `root` still holds this section.
    auto* section = new juce::DynamicObject();
    root.setProperty (name, juce::var (section));
    return section;
}

void save (const juce::var& root)
{
    const auto file = getSettingsFile();
    // The folder must exist before the write, because the temporary file is created beside the
    // target.
    file.getParentDirectory().createDirectory();
    // replaceWithText writes a temporary file and moves it over the old one, so a failed
    // write leaves the earlier file whole.
    file.replaceWithText (juce::JSON::toString (root, true, 15), false, false, "\r\n");
}

void writeValue (const juce::Identifier& section, const juce::Identifier& key, const juce::var& value)
{
    auto root = load();
    if (! isJsonObject (root))
        root = juce::var (new juce::DynamicObject());

    // The pointer leads into the tree that `root` owns, so the change is part of what save()
    // writes next.
    getOrCreateSection (*root.getDynamicObject(), section)->setProperty (key, value);
    save (root);
}

Tone3000::SortOrder readBrowserSort()
{
    return Tone3000::sortOrderFromWord (getString (getSection (load(), "browser"), "sort", "trending"));
}

bool readAutoLoadFirstModelOnClick()
{
    const auto value = readValue ("browser", "autoLoadFirstModelOnClick");
    // Testing for void first keeps a stored false apart from a missing key, which a plain cast
    // would also turn into false.
    return value.isVoid() ? true : static_cast<bool> (value);
}

juce::File readLocalBrowserRootDirectory()
{
    const auto path = getString (getSection (load(), "localBrowser"), "rootDirectory", {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

bool readTunerAutoMute()
{
    const auto value = readValue ("tuner", "autoMute");
    return value.isVoid() ? false : static_cast<bool> (value);
}

EqResetBehavior readPostEqResetOnLoad()
{
    EqResetBehavior behavior;
    const auto words = readValue ("postEq", "resetOnLoad");
    if (! words.isArray())
        return behavior;

    // Each known word only switches its flag on, so order and duplicates do not matter and unknown
    // words are skipped: ["amp", "cab", "amp"] sets the amp and cab flags.
    for (const auto& element : *words.getArray())
    {
        const auto word = element.toString();
        if (word == "pedal")
            behavior.resetOnPedalLoad = true;
        else if (word == "amp")
            behavior.resetOnAmpLoad = true;
        else if (word == "cab")
            behavior.resetOnCabLoad = true;
    }
    return behavior;
}

double readEditorZoom()
{
    const auto value = readValue ("editor", "zoom");
    // Text is converted too: "1.25" reads as 1.25, and text without a number reads as 0.0, not as
    // the default.
    return value.isVoid() ? 1.0 : static_cast<double> (value);
}

void writeEditorZoom (double zoom)
{
    writeValue ("editor", "zoom", zoom);
}

AppearancePreference readAppearanceMode()
{
    // No branch tests for "auto": it shares the final return with unknown words.
    const auto word = getString (getSection (load(), "appearance"), "mode", "auto");
    if (word == "light")
        return AppearancePreference::light;
    if (word == "dark")
        return AppearancePreference::dark;
    return AppearancePreference::automatic;
}

void writeAppearanceMode (AppearancePreference preference)
{
    // These words must stay equal to the ones readAppearanceMode compares, or a saved choice would
    // read back as automatic.
    const char* word = "auto";
    if (preference == AppearancePreference::light)
        word = "light";
    else if (preference == AppearancePreference::dark)
        word = "dark";
    writeValue ("appearance", "mode", juce::String (word));
}

void writeLocalBrowserLoadIntoTarget (ModelSlot slot)
{
    const char* word = "amp";
    if (slot == ModelSlot::pedal)
        word = "pedal";
    else if (slot == ModelSlot::cab)
        word = "cab";
    writeValue ("localBrowser", "loadIntoTarget", juce::String (word));
}

void writeDismissedReleaseVersion (const juce::String& version)
{
    // A version made only of blanks is stored as an empty string, which differs from a missing
    // key.
    writeValue ("updates", "dismissedReleaseVersion", version.trim());
}

} // namespace Karvo::Pelorin::SettingsStore
