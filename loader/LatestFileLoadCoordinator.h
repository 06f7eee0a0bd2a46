#pragma once

// A worker thread that turns a file or a block of bytes into a ready object, for the most
// recent request only.
//
// Every request gets a new generation number (they only grow; 0 names no request). The
// pending slot holds at most one request, so a burst of requests costs one load. A request
// made while a load runs makes that load stale: the load function can poll isCurrent() and
// give up, and an object a stale load still produces is destroyed on the worker instead of
// reaching the completion. The completion runs under generationLock, and every change of
// the generation takes that lock too, so no completion can run for a request that a
// requestLoad, cancelPending or stopLoading on another thread has already made stale.
//
// Lock order: generationLock before requestLock. callbackLock is only held to copy or
// replace a function, never while one runs and never together with another lock.
//
// The busy and failed flags change under generationLock together with the generation they
// belong to; the busy function is told afterwards, with no lock held. Changing the flags
// outside the lock would let a worker that finishes a fresh request before its requester
// has marked the coordinator busy leave it busy for good.

#include "loader/RegularFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Karvo::Pelorin
{

template <typename T>
class LatestFileLoadCoordinator : public juce::Thread
{
public:
    // One load request as the load function and the completion see it.
    struct LoadedFile
    {
        std::uint64_t generation = 0;
        std::uint64_t ownerGeneration = 0;
        juce::File file;
        juce::String name;
        juce::MemoryBlock data;
        double slimmableSize = -1.0;
    };

    using LoadFunction = std::function<std::unique_ptr<T> (const LoadedFile&)>;
    using CompletionFunction = std::function<void (LoadedFile&&, std::unique_ptr<T>)>;
    using BusyFunction = std::function<void (bool)>;
    using RequestStartFunction = std::function<void (const juce::File&)>;

    // Starts the worker at once; install the functions right after construction. [message thread]
    explicit LatestFileLoadCoordinator (const juce::String& threadName)
        : juce::Thread (threadName)
    {
        startThread (juce::Thread::Priority::normal);
    }

    // Stops the worker (waiting up to 5 s) and releases everything. [message thread]
    ~LatestFileLoadCoordinator() override
    {
        stopLoading();
    }

    // Builds the object on the worker with no coordinator lock held; return null for failure.
    void setLoadFunction (LoadFunction function)
    {
        const juce::ScopedLock lock (callbackLock);
        loadFunction = std::move (function);
    }

    // Receives the finished object on the worker, under generationLock; whatever it leaves
    // in its arguments is destroyed on the worker.
    void setCompletionFunction (CompletionFunction function)
    {
        const juce::ScopedLock lock (callbackLock);
        completionFunction = std::move (function);
    }

    // Told on whichever thread changed the busy state; read lastRequestFailed() when it says false.
    void setBusyFunction (BusyFunction function)
    {
        const juce::ScopedLock lock (callbackLock);
        busyFunction = std::move (function);
    }

    // Files are read no further than `bytes` plus one chunk: a larger file reaches the load
    // function cut short, past the bound it judges. Unlimited until set. [any thread]
    void setLargestFileBytes (std::size_t bytes)
    {
        largestFileBytes.store (bytes);
    }

    // Test seam: told on the worker as each request starts, before its file is read, with
    // the file (empty for bytes). A test holds a load there to meet a state it cannot
    // otherwise time. [any thread]
    void setRequestStartFunctionForTesting (RequestStartFunction function)
    {
        const juce::ScopedLock lock (callbackLock);
        requestStartFunction = std::move (function);
    }

    // Queues a load of the bytes, replacing any waiting request; false when refused. [any thread]
    bool requestLoad (const juce::MemoryBlock& data, const juce::String& name,
                      std::uint64_t ownerGeneration, double slimmableSize)
    {
        if (stopRequested.load() || data.isEmpty())
        {
            lastFailed.store (true);
            return false;
        }

        return queue ({}, name, ownerGeneration, slimmableSize, &data);
    }

    // Queues a load of the file (named after it, without extension); false when the file
    // is no regular file (missing, a folder, or a pipe or device, which the worker could
    // wait on for ever) or the coordinator has stopped. [any thread]
    bool requestLoad (const juce::File& file, std::uint64_t ownerGeneration, double slimmableSize)
    {
        if (stopRequested.load() || ! isRegularFile (file))
        {
            lastFailed.store (true);
            return false;
        }

        return queue (file, file.getFileNameWithoutExtension(), ownerGeneration, slimmableSize, nullptr);
    }

    // Makes every request stale and the coordinator idle; the busy function hears false on
    // this thread. [any thread]
    void cancelPending()
    {
        bool busyChanged = false;

        {
            const juce::ScopedLock generationScope (generationLock);
            ++generation;

            {
                const juce::ScopedLock requestScope (requestLock);
                pending.reset();
            }

            busyChanged = busy.exchange (false);
            lastFailed.store (false);
        }

        if (busyChanged)
            notifyBusy (false);

        wakeEvent.signal();
    }

    // Stops the worker for good; later requests are refused. Safe to call twice. [message thread]
    void stopLoading()
    {
        if (stopRequested.exchange (true))
            return;

        {
            const juce::ScopedLock generationScope (generationLock);
            ++generation;
        }

        signalThreadShouldExit();
        wakeEvent.signal();
        stopThread (5000);

        {
            const juce::ScopedLock requestScope (requestLock);
            pending.reset();
        }

        {
            const juce::ScopedLock callbackScope (callbackLock);
            loadFunction = nullptr;
            completionFunction = nullptr;
            busyFunction = nullptr;
            requestStartFunction = nullptr;
        }

        busy.store (false);
        lastFailed.store (false);
    }

    // True while the request numbered `requestGeneration` is the latest and the worker runs;
    // load functions poll it to give up early. [any thread]
    bool isCurrent (std::uint64_t requestGeneration) const noexcept
    {
        return requestGeneration != 0 && ! stopRequested.load() && requestGeneration == generation.load();
    }

    // From an accepted request until the worker has finished the latest one. [any thread]
    bool isBusy() const noexcept { return busy.load(); }

    // Whether the latest request was refused, or ended without reaching the completion. [any thread]
    bool lastRequestFailed() const noexcept { return lastFailed.load(); }

    // No request waits and the worker is not working on one, stale or not: whatever an
    // earlier request was going to do has been done. [any thread]
    bool isWorkerIdle() const
    {
        const juce::ScopedLock requestScope (requestLock);
        return ! working && ! pending.has_value();
    }

private:
    struct LoadRequest
    {
        std::uint64_t generation = 0;
        std::uint64_t ownerGeneration = 0;
        juce::File file;
        juce::String name;
        double slimmableSize = -1.0;
        juce::MemoryBlock data;
    };

    static constexpr int fileChunkBytes = 65536;

    bool queue (const juce::File& file, const juce::String& name, std::uint64_t ownerGeneration,
                double slimmableSize, const juce::MemoryBlock* data)
    {
        bool busyChanged = false;

        {
            const juce::ScopedLock generationScope (generationLock);

            // A stop that raced past the first test: refused, and lastFailed stays as it is.
            if (stopRequested.load())
                return false;

            LoadRequest request;
            request.generation = ++generation;
            request.ownerGeneration = ownerGeneration;
            request.file = file;
            request.name = name;
            request.slimmableSize = slimmableSize;

            if (data != nullptr)
                request.data = *data;

            {
                const juce::ScopedLock requestScope (requestLock);
                pending = std::move (request);
            }

            lastFailed.store (false);
            busyChanged = ! busy.exchange (true);
        }

        if (busyChanged)
            notifyBusy (true);

        wakeEvent.signal();
        return true;
    }

    void notifyBusy (bool nowBusy)
    {
        BusyFunction function;

        {
            const juce::ScopedLock callbackScope (callbackLock);
            function = busyFunction;
        }

        if (function)
            function (nowBusy);
    }

    void tellRequestStart (const juce::File& file)
    {
        RequestStartFunction function;

        {
            const juce::ScopedLock callbackScope (callbackLock);
            function = requestStartFunction;
        }

        if (function)
            function (file);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::optional<LoadRequest> request;

            {
                const juce::ScopedLock requestScope (requestLock);
                request.swap (pending);
                working = request.has_value();
            }

            if (! request.has_value())
            {
                wakeEvent.wait (-1);
                continue;
            }

            if (! threadShouldExit() && isCurrent (request->generation))
            {
                tellRequestStart (request->file);

                // A load function that throws (an allocation that failed, say) fails its
                // request rather than ending the thread, which would leave every later
                // request unserved.
                bool loaded = false;

                try
                {
                    loaded = load (*request);
                }
                catch (...)
                {
                    loaded = false;
                }

                finish (request->generation, loaded);
            }

            const juce::ScopedLock requestScope (requestLock);
            working = false;
        }
    }

    // Runs one request through reading, the load function and the completion; true when
    // its object reached the completion and the request stayed current.
    bool load (LoadRequest& request)
    {
        LoadedFile loaded;
        loaded.generation = request.generation;
        loaded.ownerGeneration = request.ownerGeneration;
        loaded.file = request.file;
        loaded.name = request.name;
        loaded.data = std::move (request.data);
        loaded.slimmableSize = request.slimmableSize;

        if (loaded.data.isEmpty() && ! readFile (loaded))
            return false;

        LoadFunction loadCopy;

        {
            const juce::ScopedLock callbackScope (callbackLock);
            loadCopy = loadFunction;
        }

        if (! loadCopy)
            return false;

        auto object = loadCopy (loaded);

        if (object == nullptr)
            return false;

        CompletionFunction completionCopy;

        {
            const juce::ScopedLock callbackScope (callbackLock);
            completionCopy = completionFunction;
        }

        if (! completionCopy)
            return false; // the object dies here, on the worker

        const juce::ScopedLock generationScope (generationLock);
        bool succeeded = false;

        // A stale object is destroyed without reaching the completion.
        if (isCurrent (loaded.generation))
        {
            completionCopy (std::move (loaded), std::move (object));
            succeeded = isCurrent (request.generation);
        }

        object.reset();
        return succeeded;
    }

    bool readFile (LoadedFile& loaded)
    {
        {
            juce::FileInputStream stream (loaded.file);

            if (! stream.openedOk())
                return false;

            juce::HeapBlock<char> chunk (fileChunkBytes, true);

            const std::size_t largest = largestFileBytes.load();

            // Room for the whole file (or what is read of it) made once: growing the block
            // chunk by chunk copied it over and over.
            juce::MemoryOutputStream out (loaded.data, true);
            const auto expected = (std::size_t) juce::jmax ((juce::int64) 0, stream.getTotalLength());
            out.preallocate (juce::jmin (expected, largest == SIZE_MAX ? expected : largest + (std::size_t) fileChunkBytes));

            while (! threadShouldExit() && isCurrent (loaded.generation) && out.getDataSize() <= largest)
            {
                const auto bytesRead = stream.read (chunk.get(), fileChunkBytes);

                if (bytesRead <= 0)
                    break;

                out.write (chunk.get(), static_cast<size_t> (bytesRead));
            }
        }

        return ! threadShouldExit() && isCurrent (loaded.generation) && ! loaded.data.isEmpty();
    }

    // Ends a request: unless it went stale or a newer one waits (whoever caused that has
    // set the flags already), record the outcome and become idle.
    void finish (std::uint64_t requestGeneration, bool succeeded)
    {
        bool busyChanged = false;

        {
            const juce::ScopedLock generationScope (generationLock);
            const juce::ScopedLock requestScope (requestLock);

            if (! pending.has_value() && isCurrent (requestGeneration))
            {
                lastFailed.store (! succeeded);
                busyChanged = busy.exchange (false);
            }
        }

        if (busyChanged)
            notifyBusy (false);
    }

    juce::CriticalSection requestLock, callbackLock, generationLock;
    juce::WaitableEvent wakeEvent;
    std::optional<LoadRequest> pending;
    LoadFunction loadFunction;
    CompletionFunction completionFunction;
    BusyFunction busyFunction;
    RequestStartFunction requestStartFunction;
    bool working = false; // guarded by requestLock
    std::atomic<std::uint64_t> generation { 0 };
    std::atomic<bool> stopRequested { false }, busy { false }, lastFailed { false };
    std::atomic<std::size_t> largestFileBytes { SIZE_MAX };

    JUCE_DECLARE_NON_COPYABLE (LatestFileLoadCoordinator)
};

} // namespace Karvo::Pelorin
