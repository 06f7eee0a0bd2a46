#pragma once

// A hang guard for tests of code that must never wait on a named pipe. Opening a pipe for
// reading waits until something opens it for writing, for ever if nothing does, so a test
// of such code would hang rather than fail. The watchdog lets the reader go once a
// generous time has passed: it opens the pipe for writing and closes it again, which ends
// the reader's wait (it then reads nothing), and it remembers that it had to.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pipewatchdog
{

class PipeWatchdog
{
public:
    // Makes a named pipe at `pipe` (which must not exist yet) and starts watching it.
    explicit PipeWatchdog (const juce::File& pipeToMake) : pipe (pipeToMake)
    {
        made = ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0;

        if (made)
            watcher = std::thread ([this] { watch(); });
    }

    ~PipeWatchdog()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            stopping = true;
        }

        wake.notify_all();

        if (watcher.joinable())
            watcher.join();
    }

    // Whether the pipe was made.
    bool wasMade() const noexcept { return made; }

    // Whether a reader had to be let go: the code under test waited on the pipe.
    bool hadToRelease() const noexcept { return released.load(); }

private:
    void watch()
    {
        using namespace std::chrono_literals;
        std::unique_lock<std::mutex> guard (mutex);

        // Far longer than the tests' work takes on a loaded machine.
        if (wake.wait_for (guard, 30s, [this] { return stopping; }))
            return;

        // From then on until the test ends, every waiting reader is let go. The pipe is
        // opened without waiting: that succeeds only while a reader has it open or waits
        // in opening it.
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

    const juce::File pipe;
    bool made = false;
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;
};

} // namespace pipewatchdog
