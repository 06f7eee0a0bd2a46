#include "ValueTreeStreamCheck.h"

#include "Utf8Validation.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

namespace Karvo::Pelorin
{
namespace
{
// The markers of juce::var::writeToStream (juce_Variant.cpp); they are part of JUCE's
// stream format and cannot change without breaking every saved state.
enum VarMarker
{
    varMarkerInt = 1,
    varMarkerBoolTrue = 2,
    varMarkerBoolFalse = 3,
    varMarkerDouble = 4,
    varMarkerString = 5,
    varMarkerInt64 = 6,
    varMarkerArray = 7,
    varMarkerBinary = 8,
};

// Reads the stream's pieces as juce::InputStream does, except that each read says whether
// the data held all of it: where JUCE's reader would make do with what is left, the
// stream was cut short.
class StreamCursor
{
public:
    StreamCursor (const void* data, std::size_t size) : bytes (static_cast<const unsigned char*> (data)), end (size) {}

    std::size_t remaining() const noexcept { return end - position; }

    // A count that can be whole: every item of a well-formed stream takes at least one
    // byte, so a count above the bytes left can only come from damage.
    bool fits (int count) const noexcept { return count <= 0 || static_cast<std::size_t> (count) <= remaining(); }

    bool skip (std::size_t count) noexcept
    {
        if (count > remaining())
            return false;

        position += count;
        return true;
    }

    bool readByte (unsigned char& byte) noexcept
    {
        if (remaining() < 1)
            return false;

        byte = bytes[position++];
        return true;
    }

    // InputStream::readString: the bytes up to a NUL, which must be there.
    bool readText (std::string_view& text) noexcept
    {
        if (remaining() == 0)
            return false;

        const auto* start = bytes + position;
        const auto* nul = static_cast<const unsigned char*> (std::memchr (start, 0, remaining()));

        if (nul == nullptr)
            return false;

        text = std::string_view (reinterpret_cast<const char*> (start), static_cast<std::size_t> (nul - start));
        position += text.size() + 1;
        return true;
    }

    // InputStream::readCompressedInt: a size byte, then up to four little-endian bytes,
    // its top bit the sign. A size above four reads as 0, the value bytes unread.
    bool readCompressedInt (int& value) noexcept
    {
        unsigned char sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        const int numBytes = sizeByte & 0x7f;
        value = 0;

        if (sizeByte == 0 || numBytes > 4)
            return true;

        if (remaining() < static_cast<std::size_t> (numBytes))
            return false;

        std::uint32_t magnitude = 0;

        for (int i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (bytes[position++]) << (8 * i);

        value = static_cast<int> ((sizeByte & 0x80) != 0 ? 0u - magnitude : magnitude);
        return true;
    }

private:
    const unsigned char* bytes;
    std::size_t end;
    std::size_t position = 0;
};

bool isAsciiLetter (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name the state's XML can carry as an element or attribute name, as the state's reader
// (pugixml) takes it back: ASCII letters, '_' and ':' anywhere, digits, '-' and '.' after
// the first character, and any well-formed UTF-8 sequence beyond ASCII.
bool isXmlName (std::string_view name) noexcept
{
    if (name.empty() || ! isValidUtf8 (name.data(), name.size()))
        return false;

    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (name[i]);
        const bool startCharacter = c >= 0x80 || isAsciiLetter (c) || c == '_' || c == ':';
        const bool laterCharacter = (c >= '0' && c <= '9') || c == '-' || c == '.';

        if (! startCharacter && (i == 0 || ! laterCharacter))
            return false;
    }

    return true;
}

// Mirrors juce::var::readFromStream.
bool skipVar (StreamCursor& input, int depth)
{
    int numBytes = 0;

    if (! input.readCompressedInt (numBytes))
        return false;

    if (numBytes <= 0)
        return true;

    unsigned char marker = 0;

    if (! input.readByte (marker))
        return false;

    switch (marker)
    {
        case varMarkerInt: return input.skip (4);
        case varMarkerInt64:
        case varMarkerDouble: return input.skip (8);
        case varMarkerBoolTrue:
        case varMarkerBoolFalse: return true;

        case varMarkerArray:
        {
            if (depth >= maxValueTreeStreamNesting)
                return false;

            int numItems = 0;

            // The reader adds items one by one, so only the bytes bound their count.
            if (! input.readCompressedInt (numItems) || ! input.fits (numItems))
                return false;

            for (int i = 0; i < numItems; ++i)
                if (! skipVar (input, depth + 1))
                    return false;

            return true;
        }

        // The reader allocates a binary value's declared size before reading; a string, and
        // a value of a marker it does not know, are read or skipped up to their declared size.
        case varMarkerBinary:
        case varMarkerString:
        default: return input.skip (static_cast<std::size_t> (numBytes - 1));
    }
}

enum class TreeRead
{
    noTree, // an empty type: the reader returns an invalid tree
    whole,
    refused,
};

// Mirrors juce::ValueTree::readFromStream.
TreeRead skipTree (StreamCursor& input, int depth)
{
    if (depth >= maxValueTreeStreamNesting)
        return TreeRead::refused;

    std::string_view type;

    if (! input.readText (type))
        return TreeRead::refused;

    if (type.empty())
        return TreeRead::noTree;

    int numProperties = 0;

    if (! isXmlName (type) || ! input.readCompressedInt (numProperties))
        return TreeRead::refused;

    if (numProperties < 0)
        return TreeRead::whole; // the reader stops and keeps the bare tree

    if (! input.fits (numProperties))
        return TreeRead::refused;

    // A repeated name would make the reader compare its two values; no writer repeats one.
    // Names are valid UTF-8, so equal bytes are exactly equal names.
    std::set<std::string_view> names;

    for (int i = 0; i < numProperties; ++i)
    {
        std::string_view name;

        if (! input.readText (name))
            return TreeRead::refused;

        if (name.empty())
            continue; // the reader reads no value for an empty name

        if (! isXmlName (name) || ! names.insert (name).second || ! skipVar (input, depth + 1))
            return TreeRead::refused;
    }

    // The reader reserves room for the declared number of children first.
    int numChildren = 0;

    if (! input.readCompressedInt (numChildren) || ! input.fits (numChildren))
        return TreeRead::refused;

    // The reader stops at a child that is no tree, leaving the rest of the declared ones out.
    for (int i = 0; i < numChildren; ++i)
        if (skipTree (input, depth + 1) != TreeRead::whole)
            return TreeRead::refused;

    return TreeRead::whole;
}
} // namespace

bool isSafeValueTreeStream (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return true;

    StreamCursor input (data, numBytes);
    return skipTree (input, 0) != TreeRead::refused;
}

} // namespace Karvo::Pelorin
