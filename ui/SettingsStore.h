#pragma once

// The user's interface preferences in one JSON file shared by every instance of the
// plug-in: "<application data>/Korvel/Pelorin/settings.json". There is no object and no
// cache: every read parses the file again, and every write reads it, changes one key and
// rewrites the whole file, so keys written by other instances or by newer versions
// survive. The top level holds sections (objects), each section holds keys.
//
// A file that is missing or cannot be parsed reads as defaults, and the next write
// replaces it. No lock is taken: callers run on the message thread, and between
// processes the last writer wins.

#include "ui/AppearancePreference.h"
#include "ui/EqResetBehavior.h"
#include "ui/SortOrder.h"

#include "rig/ModelSlot.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::SettingsStore
{

// [message thread] The settings file. The application data folder is the platform's
// per-user one (juce::File::userApplicationDataDirectory: ~/Library on macOS,
// ~/.config on Linux), unless a test has pointed the store elsewhere.
juce::File getSettingsFile();

// [message thread] Points the store at another application data folder (company and product
// folders are still created inside it); an empty File goes back to the user's folder.
// Meant for tests, which must never touch the real preferences.
void setApplicationDataDirectoryForTesting (const juce::File& folder);

// [message thread] The parsed file; always an object (empty when the file is missing, is a
// folder, does not parse or holds anything but an object).
juce::var load();

// [message thread] For reading: the section object, or a fresh empty object not attached to
// `root` when the section is missing or not an object.
juce::var getSection (const juce::var& root, const juce::Identifier& name);

// [message thread] The key's value as text (numbers in decimal, booleans "1"/"0"), or
// `defaultText` when the section is not an object or the key is missing or void.
juce::String getString (const juce::var& section, const juce::Identifier& key, const juce::String& defaultText);

// [message thread] For writing: the section object, replacing a missing section or one of
// another type by a new empty object.
juce::DynamicObject* getOrCreateSection (juce::DynamicObject& root, const juce::Identifier& name);

// [message thread] Writes `root` as one line of JSON, creating the folders first. Failures
// are not reported; a failed write leaves the earlier file in place.
void save (const juce::var& root);

// [message thread] The whole write of one key: load, set section/key to `value`, save.
void writeValue (const juce::Identifier& section, const juce::Identifier& key, const juce::var& value);

// [message thread] "browser"/"sort"; "trending" when unset, best-match for any word but the
// five order words.
Tone3000::SortOrder readBrowserSort();

// [message thread] "browser"/"autoLoadFirstModelOnClick"; true when unset.
bool readAutoLoadFirstModelOnClick();

// [message thread] "localBrowser"/"rootDirectory"; the empty File when unset.
juce::File readLocalBrowserRootDirectory();

// [message thread] "tuner"/"autoMute"; false when unset.
bool readTunerAutoMute();

// [message thread] "postEq"/"resetOnLoad", an array of "pedal", "amp", "cab"; no flags when
// unset or not an array.
EqResetBehavior readPostEqResetOnLoad();

// [message thread] "editor"/"zoom"; 1.0 when unset. Not limited: the caller clamps it.
double readEditorZoom();

// [message thread] Stores the editor zoom as a JSON number.
void writeEditorZoom (double zoom);

// [message thread] "appearance"/"mode": "light", "dark", anything else (case matters) auto.
AppearancePreference readAppearanceMode();

// [message thread] Stores the preference's word in "appearance"/"mode": "auto", "light" or
// "dark".
void writeAppearanceMode (AppearancePreference preference);

// [message thread] Stores the local browser's load target in "localBrowser"/"loadIntoTarget":
// "pedal", "cab", and "amp" for the amp slot and any other value.
void writeLocalBrowserLoadIntoTarget (ModelSlot slot);

// [message thread] Stores the version of the dismissed update notice, trimmed.
void writeDismissedReleaseVersion (const juce::String& version);

} // namespace Karvo::Pelorin::SettingsStore
