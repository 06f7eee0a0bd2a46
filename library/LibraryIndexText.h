#pragma once

// An index file's text, read and written one entry at a time, so that a library of a
// hundred thousand models never exists in memory as one JSON tree (a parsed entry takes
// several times its text, and the whole tree of a large index took gigabytes).
//
// Reading still takes or refuses the file as a whole, exactly as parsing it with
// juce::JSON through parseJsonWithNestingLimit did: the text is checked in one pass
// (loader/BoundedJson.h), a scanner finds the extent of every value the way JUCE's parser
// reads it (strings in either quote, escapes, brackets), and each value is parsed on its
// own by JUCE's parser. Only the elements of the root object's last "assets" key are kept;
// every other value is parsed to be judged and dropped. Writing gives byte for byte the text
// that juce::JSON::toString of the whole index on one line gave.

#include "library/LibraryAsset.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace Karvo::Pelorin::Tone3000::LibraryIndexText
{

// [any thread] Hands `take` each object element of the "assets" array of the index text
// `bytes` (UTF-8, or UTF-16 with a byte-order mark), in order, in one pass. `forget` is
// called when a later "assets" key replaces what the earlier one handed over. Returns false,
// possibly after some calls of `take`, when the whole text is not one that JUCE's parser and
// the nesting, number and UTF-8 checks accept; the caller then forgets what it took. A text
// whose root is no object, or whose "assets" is no array, hands over nothing.
bool readEntries (const juce::MemoryBlock& bytes, const std::function<void (const juce::var& entry)>& take,
                  const std::function<void()>& forget);

// [any thread] Writes the index holding the entries of `assets` whose collection is
// `collection`, in order, with every key (LibraryIndexJson::toJson).
void writeIndex (juce::OutputStream& out, const std::vector<LibraryAsset>& assets, ModelCollection collection);

} // namespace Karvo::Pelorin::Tone3000::LibraryIndexText
