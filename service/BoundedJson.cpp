/*
 * Measures how deeply a JSON text nests in one pass without recursion, so a text that is too deep
 * is turned away before JUCE's recursive parser sees it.
 */
#include "service/BoundedJson.h"

namespace Karvo::Pelorin::Tone3000
{

bool jsonNestingExceeds (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            // A backslash shields just the next character, so in "a\"[" the bracket still counts
            // as text.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            // With maxDepth 2, "[[" passes and the third bracket of "[[[" ends the scan.
            if (++depth > maxDepth)
                return true;
        }
        else if ((c == '}' || c == ']') && depth > 0)
        {
            --depth;
        }
    }

    return false;
}

juce::var parseJsonWithNestingLimit (const juce::String& text, int maxDepth)
{
    if (jsonNestingExceeds (text, maxDepth))
        return {};

    return juce::JSON::parse (text);
}

} // namespace Karvo::Pelorin::Tone3000
