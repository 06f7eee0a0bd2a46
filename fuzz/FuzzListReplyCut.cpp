// The cut of a list reply on the pool thread (keepLeadingListRecords) against a parse of the
// whole reply: whenever the whole text parses as an object, the cut either refuses the text
// or parses as that object with every array directly under its root cut to its first N
// elements, member for member. A cut that keeps something else would show records the
// reply does not hold, or hide the page it does.
//
// The input's first byte chooses N (from -2 to 125: none, then the page sizes and beyond);
// the rest is the reply body, read as the HTTP client reads one.

#include "FuzzTarget.h"

#include "service/BoundedJson.h"
#include "service/JsonValues.h"
#include "service/ListReplyTrim.h"

#include <cstdlib>
#include <limits>

namespace
{
namespace tone3000 = Karvo::Pelorin::Tone3000;

// The whole reply's root object with each root array cut to its first `maximum` elements.
juce::var firstRecordsOf (const juce::var& whole, int maximum)
{
    auto cut = std::make_unique<juce::DynamicObject>();

    for (const auto& property : whole.getDynamicObject()->getProperties())
    {
        if (const auto* elements = property.value.getArray())
        {
            juce::Array<juce::var> kept;
            for (int i = 0; i < juce::jmin (juce::jmax (0, maximum), elements->size()); ++i)
                kept.add (elements->getReference (i));
            cut->setProperty (property.name, kept);
        }
        else
        {
            cut->setProperty (property.name, property.value);
        }
    }

    return juce::var (cut.release());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size - 1 > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    // The body in a buffer of its own, aligned as the client's is (a UTF-16 body is read in
    // two-byte units).
    const auto maximum = (int) (data[0] % 128) - 2;
    const juce::MemoryBlock body (data + 1, size - 1);
    const auto text = juce::String::createStringFromData (body.getData(), static_cast<int> (body.getSize()));

    const auto cut = tone3000::keepLeadingListRecords (text, maximum);
    const auto whole = tone3000::parseJsonWithNestingLimit (text);

    if (! cut.has_value() || ! tone3000::isJsonObject (whole))
        return 0;

    const auto parsed = tone3000::parseJsonWithNestingLimit (*cut);
    if (! tone3000::isJsonObject (parsed)
        || juce::JSON::toString (parsed, true) != juce::JSON::toString (firstRecordsOf (whole, maximum), true))
        std::abort();

    return 0;
}
