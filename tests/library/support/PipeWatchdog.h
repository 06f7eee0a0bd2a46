#pragma once

// A hang guard for tests of code that must never wait on a named pipe. Opening a pipe for
// reading waits until something opens it for writing, for ever if nothing does; a test of
// such code would hang rather than fail. The watchdog lets the reader go once a generous
// time has passed: it opens the pipe for writing and closes it again, which ends the
// reader's wait (it then reads nothing), and it remembers that it had to.

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Karvo::Pelorin::Tone3000::LibraryTest
{

class PipeWatchdog
{
public:
    // Makes a named pipe at `pipe` (which must not exist) and starts watching it.
    explicit PipeWatchdog (const juce::File& pipe);
    ~PipeWatchdog();

    // Whether the pipe was made.
    bool made() const noexcept { return pipeMade; }

    // Whether a reader had to be let go: the code under test waited on the pipe.
    bool hadToRelease() const noexcept { return released.load(); }

private:
    void watch();

    const juce::File pipe;
    bool pipeMade = false;
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;
};

} // namespace Karvo::Pelorin::Tone3000::LibraryTest
