// A collection index's text read one entry at a time and written one entry at a time,
// against the whole-tree road it stands in for: the reader must hand over exactly the
// entries that JUCE's parser finds in the whole text after the checked reading's tests
// (every value of the same kind), and the writer must give byte for byte what JUCE's
// formatter gives for the whole index on one line. Both are checked again on the text
// the writer gave. A difference aborts with both sides printed.

#include "FuzzTarget.h"

#include "library/LibraryIndexJson.h"
#include "library/LibraryIndexText.h"
#include "service/BoundedJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
namespace tone3000 = Karvo::Pelorin::Tone3000;

constexpr tone3000::ModelCollection collections[] { tone3000::ModelCollection::temporary, tone3000::ModelCollection::favorites,
                                                    tone3000::ModelCollection::created, tone3000::ModelCollection::manual };

[[noreturn]] void differ (const char* what, const juce::String& reference, const juce::String& streamed)
{
    std::fprintf (stderr, "%s differ\n  whole tree: %s\n  streamed:   %s\n", what, reference.toRawUTF8(), streamed.toRawUTF8());
    std::abort();
}

// The same kind and the same value all the way down: an int is not a 64-bit int of the
// same number, and an object's keys keep their order.
bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isVoid() || b.isVoid())
        return a.isVoid() && b.isVoid();
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();
    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;
    if (a.isInt() || b.isInt())
        return a.isInt() && b.isInt() && (int) a == (int) b;
    if (a.isInt64() || b.isInt64())
        return a.isInt64() && b.isInt64() && (juce::int64) a == (juce::int64) b;
    if (a.isDouble() || b.isDouble())
        return a.isDouble() && b.isDouble() && (double) a == (double) b && std::signbit ((double) a) == std::signbit ((double) b);

    if (auto* first = a.getArray())
    {
        auto* second = b.getArray();
        if (second == nullptr || first->size() != second->size())
            return false;
        for (int i = 0; i < first->size(); ++i)
            if (! sameValue (first->getReference (i), second->getReference (i)))
                return false;
        return true;
    }

    auto* first = a.getDynamicObject();
    auto* second = b.getDynamicObject();
    if (first == nullptr || second == nullptr)
        return false;

    const auto& left = first->getProperties();
    const auto& right = second->getProperties();
    if (left.size() != right.size())
        return false;
    for (int i = 0; i < left.size(); ++i)
        if (left.getName (i) != right.getName (i) || ! sameValue (*left.getVarPointerAt (i), *right.getVarPointerAt (i)))
            return false;
    return true;
}

juce::String describe (const juce::Array<juce::var>& entries)
{
    return juce::JSON::toString (juce::var (entries), true, 15);
}

// The whole text as the library once read it: as a file read as text (UTF-16 by its
// byte-order mark, else UTF-8 after an optional byte-order mark, up to a zero byte), through
// the checked reading (valid UTF-8, bounded nesting and numbers) and JUCE's parser.
juce::Array<juce::var> entriesOfWholeText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    auto size = bytes.getSize();
    juce::var root;

    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
    {
        root = tone3000::parseJsonWithNestingLimit (juce::String::createStringFromData (data, (int) size));
    }
    else
    {
        if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
        {
            data += 3;
            size -= 3;
        }
        root = Karvo::Pelorin::parseBoundedJson (juce::MemoryBlock (data, size), tone3000::maxStoredJsonNesting);
    }

    juce::Array<juce::var> entries;
    if (auto* list = root.getDynamicObject() != nullptr ? root["assets"].getArray() : nullptr)
        for (const auto& element : *list)
            if (element.getDynamicObject() != nullptr)
                entries.add (element);
    return entries;
}

// What the streaming reader hands over, after what it was told to forget and with nothing
// when it refuses the text.
juce::Array<juce::var> entriesOfStreamedText (const juce::MemoryBlock& bytes)
{
    juce::Array<juce::var> taken;
    if (! tone3000::LibraryIndexText::readEntries (bytes, [&] (const juce::var& entry) { taken.add (entry); }, [&] { taken.clear(); }))
        taken.clear();
    return taken;
}

void checkRead (const char* what, const juce::MemoryBlock& bytes)
{
    const auto reference = entriesOfWholeText (bytes);
    const auto streamed = entriesOfStreamedText (bytes);

    bool same = reference.size() == streamed.size();
    for (int i = 0; same && i < reference.size(); ++i)
        same = sameValue (reference.getReference (i), streamed.getReference (i));

    if (! same)
        differ (what, describe (reference), describe (streamed));
}

// Writes the collection's index both ways and returns the streamed text.
juce::MemoryBlock checkWrite (const std::vector<tone3000::LibraryAsset>& assets, tone3000::ModelCollection collection)
{
    juce::Array<juce::var> entries;
    for (const auto& asset : assets)
        if (asset.collection == collection)
            entries.add (tone3000::LibraryIndexJson::toJson (asset));
    const auto reference = juce::JSON::toString (tone3000::LibraryIndexJson::indexRoot (entries), true, 15);

    juce::MemoryOutputStream out;
    tone3000::LibraryIndexText::writeIndex (out, assets, collection);

    const auto expected = reference.toRawUTF8();
    const auto expectedSize = std::strlen (expected);
    if (out.getDataSize() != expectedSize || std::memcmp (out.getData(), expected, expectedSize) != 0)
        differ ("written texts", reference, out.toUTF8());

    return out.getMemoryBlock();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    const juce::MemoryBlock bytes (data, size);
    checkRead ("entries read", bytes);

    // The entries as the library takes them, wherever they say they belong, written back
    // into every collection's index, which must read again as it was written.
    std::vector<tone3000::LibraryAsset> assets;
    for (const auto& entry : entriesOfStreamedText (bytes))
        assets.push_back (tone3000::LibraryIndexJson::fromJson (entry, tone3000::ModelCollection::favorites));

    for (auto collection : collections)
    {
        const auto written = checkWrite (assets, collection);
        checkRead ("entries of the written index", written);

        std::vector<tone3000::LibraryAsset> reread;
        for (const auto& entry : entriesOfStreamedText (written))
            reread.push_back (tone3000::LibraryIndexJson::fromJson (entry, collection));
        const auto rewritten = checkWrite (reread, collection);
        if (rewritten != written)
            differ ("rewritten texts", written.toString(), rewritten.toString());
    }

    return 0;
}
