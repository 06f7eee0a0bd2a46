#pragma once

// The leading number of a typed text, shared by the fields that take numbers.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

// [any thread] Removes leading white space, then every leading "+" with the white space
// after it, and returns the initial run of characters from "0123456789.,-".
inline juce::String parseNumericPrefix (juce::String text)
{
    text = text.trimStart();
    while (text.startsWithChar ('+'))
        text = text.substring (1).trimStart();
    return text.initialSectionContainingOnly ("0123456789.,-");
}

} // namespace Karvo::Pelorin
