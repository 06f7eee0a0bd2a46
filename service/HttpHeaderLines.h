#pragma once

// The header lines of a reply, read as bytes, and the checks of the headers a request
// sends. A server can put any bytes into a header line; JUCE's strings trust their UTF-8
// (a lone lead byte decodes to 0 and ends a count early, so a string made of it is sized
// wrongly), so a line's bytes are judged before any string is made of them.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

namespace Karvo::Pelorin::Tone3000
{

struct HttpHeaderLine
{
    enum class Kind
    {
        statusLine,   // "HTTP/..." (a reply of a redirect chain or an interim reply starts)
        field,        // "name: value"
        endOfHeaders, // the empty line
        unreadable    // anything else
    };

    Kind kind = Kind::unreadable;
    std::string_view name, value; // a field's bytes, without the blanks around them
    bool isText = false;          // both are valid UTF-8 without control characters
};

// [any thread] One line as the transport handed it on, its line break included or not.
// The views point into `data`.
HttpHeaderLine readHttpHeaderLine (const char* data, std::size_t size);

// [any thread] A field's name and value as strings; empty for a field that is no text.
juce::String textOf (std::string_view textBytes);

// [any thread] Whether two header names are the same, ignoring ASCII case.
bool isHeaderNamed (std::string_view name, std::string_view wanted);

// [any thread] Whether a header may be sent as it is: neither its name nor its value holds
// a carriage return or a line feed (which would end it and start another header, or the
// body), and its name is not empty. A juce::String cannot hold a NUL: it ends there.
bool isSendableHeader (const juce::String& name, const juce::String& value);

// [any thread] Whether a Content-Encoding value names no coding but identity: empty, or
// only "identity" entries (ignoring case and blanks).
bool isIdentityContentEncoding (const juce::String& value);

} // namespace Karvo::Pelorin::Tone3000
