/*
 * Starts xdg-open for a web address as a child process and keeps it in a locked list, which the
 * next start clears of processes that have exited.
 */
#include "service/SystemWebBrowser.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

// Launched openers are kept until they have exited, so none is left as a zombie.
std::mutex launchedLock;
std::vector<std::unique_ptr<juce::ChildProcess>> launched;

void forgetFinishedOpeners()
{
    launched.erase (std::remove_if (launched.begin(), launched.end(), [] (const auto& child) { return ! child->isRunning(); }),
                    launched.end());
}

} // namespace

bool openInSystemWebBrowser (const juce::URL& url)
{
    const auto address = url.toString (true);

    // Other schemes are refused first, since xdg-open would pass them to whatever program is
    // registered for them.
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

    return startDesktopOpener ({ "xdg-open", address });
}

bool startDesktopOpener (const juce::StringArray& arguments)
{
    const std::scoped_lock guard (launchedLock);
    forgetFinishedOpeners();

    auto child = std::make_unique<juce::ChildProcess>();

    // Stream flags of 0 leave the child's output uncaptured, so no pipe has to be read.
    if (! child->start (arguments, 0))
        return false;

    launched.push_back (std::move (child));
    return true;
}

} // namespace Karvo::Pelorin::Tone3000
