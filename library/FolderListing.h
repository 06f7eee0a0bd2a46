#pragma once

// Lists the files below a folder, following symbolic links into other folders but never
// into a folder already being listed (by its resolved path), so that links forming a loop
// (a link to a parent, two links pointing at each other) cannot make a listing endless.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000::FolderListing
{

// [any thread] Every file (links to files included) at any depth below `folder`, each
// under the path it was reached by; the order within a folder is the file system's.
juce::Array<juce::File> filesFollowingLinks (const juce::File& folder);

} // namespace Karvo::Pelorin::Tone3000::FolderListing
