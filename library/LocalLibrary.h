#pragma once

// Model files and impulse responses that the user keeps in folders of their own, outside
// the library: which files are accepted, relative paths below a folder, and a folder as a
// local pack (one Model per supported file below it, in a stable order).
//
// A listing goes at most five folder levels below the pack folder; that limit also ends
// loops of symbolic links. Hidden files and folders (names starting with ".") are left out.

#include "library/LoadedAssetSlot.h"
#include "service/Model.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{

// One file found for a pack.
struct LocalPackFile
{
    juce::File file;
    juce::String relativePath; // '/'-separated, below the pack folder
};

// The deepest folder level below a pack folder that is listed.
inline constexpr int maximumLocalPackDepth = 5;

// What building one pack may cost.
struct LocalPackLimits
{
    int maximumEntries;             // folder entries listed, all levels together
    std::int64_t maximumModelBytes; // bytes of ".nam" files read to tell slimmable containers
};

// The limits of a pack that a saved state names. A state from another machine may name
// any folder (a whole disk), and the restore builds its packs on the message thread.
inline constexpr LocalPackLimits restoredLocalPackLimits { 4096, 64 * 1024 * 1024 };

// [any thread] An existing file (not a folder) ending in ".nam", or for any target but
// the amp (0) also ".wav", ".aif", ".aiff" or ".flac".
bool isSupportedLocalAssetFile (const juce::File& file, LocalBrowserTarget target);

// [any thread] The file's path below `root` with '/' separators; empty when either path
// is empty or both name the same path (ignoring case).
juce::String relativePathFromRoot (const juce::File& root, const juce::File& file);

// [any thread] The file at `relativePath` below `root`; an empty File for an empty root or
// path, and for a path that is absolute, climbs with ".." or starts a name with "~" (the
// path comes from saved states).
juce::File resolveRelativePath (const juce::File& root, const juce::String& relativePath);

// [any thread] Appends the supported files below `folder` (entered at `depth`, the root
// at 0) to `output`, children sorted by name ignoring case.
void collectLocalPackFiles (const juce::File& root, const juce::File& folder, LocalBrowserTarget target, int depth,
                            juce::Array<LocalPackFile>& output);

// [any thread] The pack of a folder: one Model per supported file, sorted by relative
// path ignoring case; empty when the folder is no existing folder or holds no such file.
juce::Array<Model> buildLocalPack (const juce::File& folder, LocalBrowserTarget target);

// [any thread] buildLocalPack within `limits`: none when listing the folder comes to more
// entries, or reading its models to more bytes, than they allow.
std::optional<juce::Array<Model>> buildLocalPackWithin (const juce::File& folder, LocalBrowserTarget target, const LocalPackLimits& limits);

// [any thread] buildLocalPack, asking `stopped` between entries and between chunks of a
// model read: none once it says true.
std::optional<juce::Array<Model>> buildLocalPackUnlessStopped (const juce::File& folder, LocalBrowserTarget target,
                                                              const std::function<bool()>& stopped);

} // namespace Karvo::Pelorin::Tone3000
