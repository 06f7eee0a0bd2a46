/*
 * Walks the text once from markup to markup with a cursor and a depth counter, building no tree.
 * Comments, character data and processing instructions are jumped over whole, so angle brackets
 * inside them do not count. Opening tags raise the depth, closing tags lower it, and the walk
 * stops at the first tag beyond the bound.
 */
#include "presets/XmlNestingCheck.h"

namespace BrixPresetMenu
{
namespace
{

using Cursor = juce::String::CharPointerType;

bool startsWith (Cursor at, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++at)
        if (at.isEmpty() || *at != (juce::juce_wchar) (unsigned char) *prefix)
            return false;

    return true;
}

// Moves past the next `terminator`; false when the text ends first.
bool skipPast (Cursor& at, const char* terminator)
{
    const auto length = (int) std::strlen (terminator);

    for (; ! at.isEmpty(); ++at)
    {
        if (startsWith (at, terminator))
        {
            at += length;
            return true;
        }
    }

    return false;
}

} // namespace

bool isXmlNestingWithin (const juce::String& text, int maxDepth)
{
    auto at = text.getCharPointer();
    int depth = 0;

    while (! at.isEmpty())
    {
        if (*at != '<')
        {
            ++at;
            continue;
        }

        // The longer openings are tested before the plain "<!" below, which would otherwise refuse
        // comments and character data as a document type.
        if (startsWith (at, "<!--"))
        {
            if (! skipPast (at, "-->"))
                return true;
        }
        else if (startsWith (at, "<![CDATA["))
        {
            if (! skipPast (at, "]]>"))
                return true;
        }
        else if (startsWith (at, "<?"))
        {
            if (! skipPast (at, "?>"))
                return true;
        }
        else if (startsWith (at, "<!"))
        {
            // A document type, with the entities it may declare.
            return false;
        }
        else if (startsWith (at, "</"))
        {
            if (! skipPast (at, ">"))
                return true;

            // A stray closing tag cannot push the depth below 0 and so win room for deeper nesting
            // later.
            depth = juce::jmax (0, depth - 1);
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            ++at;
            juce::juce_wchar quote = 0;
            juce::juce_wchar previous = 0;

            for (;; ++at)
            {
                if (at.isEmpty())
                    return true;

                const auto c = *at;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }

                previous = c;
            }

            ++at;

            // `<a/>` opens no level. In `<a b="x/">` the last character before the end is the
            // quote, so it does count. With maxDepth 2, `<a><b/><c>` reaches 2 and passes; one
            // more opening tag makes 3 and fails.
            if (previous != '/' && ++depth > maxDepth)
                return false;
        }
    }

    return true;
}

} // namespace BrixPresetMenu
