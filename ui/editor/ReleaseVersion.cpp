/*
 * Turns a release text such as "v1.4" into three numbers that compare from major down to patch,
 * and strips the prefix for display.
 */
#include "ReleaseVersion.h"

namespace Karvo::Pelorin
{

bool ReleaseVersion::isNewerThan (const ReleaseVersion& other) const noexcept
{
    if (major != other.major)
        return major > other.major;

    if (minor != other.minor)
        return minor > other.minor;

    return patch > other.patch;
}

ReleaseVersion parseReleaseVersion (const juce::String& text)
{
    auto core = text.trim();

    if (core.startsWithIgnoreCase ("v"))
        core = core.substring (1);

    // The suffix goes before the split, or the dot in "1.4.0-rc.2" would add a fourth part and the
    // text would be refused.
    const int suffix = core.indexOfAnyOf ("-+");

    if (suffix >= 0)
        core = core.substring (0, suffix);

    ReleaseVersion version;

    if (core.isEmpty())
        return version;

    const auto tokens = juce::StringArray::fromTokens (core, ".", {});

    if (tokens.isEmpty() || tokens.size() > 3)
        return version;

    int parts[3] = { 0, 0, 0 };

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto token = tokens[i].trim();

        // Nine digits at most keep the number within an int. One bad part, such as the empty one
        // in "1..2", refuses the whole text.
        if (token.isEmpty() || ! token.containsOnly ("0123456789") || token.length() > 9)
            return version;

        parts[i] = token.getIntValue();
    }

    version = { parts[0], parts[1], parts[2], true };
    return version;
}

juce::String displayedReleaseVersion (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.startsWithIgnoreCase ("v") ? trimmed.substring (1) : trimmed;
}

} // namespace Karvo::Pelorin
