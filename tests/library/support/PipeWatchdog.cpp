#include "PipeWatchdog.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Karvo::Pelorin::Tone3000::LibraryTest
{

PipeWatchdog::PipeWatchdog (const juce::File& p) : pipe (p)
{
    pipeMade = ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0;

    if (pipeMade)
        watcher = std::thread ([this] { watch(); });
}

PipeWatchdog::~PipeWatchdog()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
    }

    wake.notify_all();

    if (watcher.joinable())
        watcher.join();
}

void PipeWatchdog::watch()
{
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> guard (mutex);

    // Far longer than any of the tests' work takes on a loaded machine.
    if (wake.wait_for (guard, 30s, [this] { return stopping; }))
        return;

    // Then, until the test ends, every waiting reader is let go. Opened without waiting: it
    // succeeds only while a reader has the pipe open or waits in opening it.
    while (! stopping)
    {
        const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

        if (writer >= 0)
        {
            ::close (writer);
            released.store (true);
        }

        wake.wait_for (guard, 50ms, [this] { return stopping; });
    }
}

} // namespace Karvo::Pelorin::Tone3000::LibraryTest
