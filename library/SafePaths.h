#pragma once

// Checks for paths that come from outside the program: the library indexes, the
// temporary-session manifest and the service's replies. Such a path must never make the
// program read, write or delete anywhere but inside the folder it belongs to, so a stored
// relative path is accepted only in a plain form and every delete checks, with symbolic
// links resolved, that the entry lies inside its root.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000::SafePaths
{

// [any thread] A non-empty relative path of plain names: not absolute, no "..", no name
// starting with "~", no backslash, no drive letter and no control character.
bool isSafeRelativePath (const juce::String& path);

// [any thread] `root` / `relativePath` when the path is safe, else an empty File.
juce::File childOf (const juce::File& root, const juce::String& relativePath);

// [any thread] Whether the entry `candidate` (itself not followed when it is a symbolic
// link) lies strictly inside `root`, with the links of its parent folders and of the
// root resolved. False for empty paths.
bool isInside (const juce::File& root, const juce::File& candidate);

// [any thread] Exactly 32 hexadecimal digits, the form of the ids in the session manifest.
bool isSessionId (const juce::String& text);

// [any thread] Whether the entry at `path` is a symbolic link (not followed).
bool isSymbolicLink (const juce::File& path);

// [any thread] Deletes the file `candidate` when it lies inside `root` and is no folder
// (a symbolic link is removed itself, never its target); true when it is gone.
bool deleteFileInside (const juce::File& root, const juce::File& candidate);

} // namespace Karvo::Pelorin::Tone3000::SafePaths
