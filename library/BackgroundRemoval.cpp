/*
 * Passes folder paths from the callers to one worker thread, which deletes each tree in the order
 * queued. A single mutex guards the queue, both flags and the worker's start, while the deletion
 * itself runs unlocked. Destroying the queue drops paths not yet begun and waits for a deletion
 * under way.
 */
#include "library/BackgroundRemoval.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Karvo::Pelorin::Tone3000::BackgroundRemoval
{
namespace
{

namespace fs = std::filesystem;

class RemovalQueue
{
public:
    ~RemovalQueue()
    {
        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }
        wake.notify_all();

        // Not joinable when no folder was ever added, as the thread starts with the first one.
        if (worker.joinable())
            worker.join();
    }

    void add (fs::path path)
    {
        {
            const std::lock_guard lock (mutex);
            if (stopping)
                return;

            pending.push_back (std::move (path));

            // Started under the lock, so two callers cannot both start it; the new thread waits
            // for the mutex until this block ends.
            if (! worker.joinable())
                worker = std::thread ([this] { run(); });
        }
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock (mutex);
        // An empty queue is not enough: a path leaves it before its deletion begins, and busy
        // covers that time.
        idle.wait (lock, [this] { return pending.empty() && ! busy; });
    }

private:
    void run()
    {
        std::unique_lock lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return stopping || ! pending.empty(); });

            if (stopping)
                return; // what has not started stays for the next session open

            auto path = std::move (pending.front());
            pending.pop_front();
            busy = true;
            // Lets add() return at once during a long deletion.
            lock.unlock();

            std::error_code ignored;
            fs::remove_all (path, ignored);

            lock.lock();
            busy = false;
            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<fs::path> pending;
    bool busy = false;
    bool stopping = false;
    std::thread worker;
};

RemovalQueue& queue()
{
    static RemovalQueue instance;
    return instance;
}

} // namespace

void removeDirectory (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return;

    const fs::path path (folder.getFullPathName().toStdString());
    std::error_code error;
    // Looks at the path itself, not at a link's target; a missing path ends below.
    const auto status = fs::symlink_status (path, error);

    if (error || ! (fs::is_directory (status) || fs::is_symlink (status)))
        return;

    queue().add (path);
}

void waitUntilIdleForTesting()
{
    queue().waitUntilIdle();
}

} // namespace Karvo::Pelorin::Tone3000::BackgroundRemoval
