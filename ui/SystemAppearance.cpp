#include "SystemAppearance.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::SystemAppearance
{
namespace
{

Provider& providerOverride()
{
    static Provider provider;
    return provider;
}

} // namespace

bool readDesktopColourScheme()
{
    // A fixed command line with no outside input: the tool prints the value quoted, for
    // example 'prefer-dark'.
    juce::ChildProcess gsettings;
    if (! gsettings.start (juce::StringArray { "gsettings", "get", "org.gnome.desktop.interface", "color-scheme" },
                           juce::ChildProcess::wantStdOut))
        return false;

    const auto output = gsettings.readAllProcessOutput();
    if (! gsettings.waitForProcessToFinish (2000))
    {
        gsettings.kill();
        return false;
    }
    return gsettings.getExitCode() == 0 && output.trim().unquoted() == "prefer-dark";
}

bool isDarkModeActive()
{
    if (const auto& provider = providerOverride())
        return provider();
    return readDesktopColourScheme();
}

void setProviderForTesting (Provider provider)
{
    providerOverride() = std::move (provider);
}

} // namespace Karvo::Pelorin::SystemAppearance
