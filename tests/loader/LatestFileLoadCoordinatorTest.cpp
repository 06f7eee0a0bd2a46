/*
 * Drives a coordinator that loads on a worker thread, and checks that the latest request wins
 * whatever arrives during a load. The fixture's callbacks write loads, completions and busy
 * changes to a mutex-guarded log, and the loads build tracked objects whose ledger tells which
 * thread destroyed them. A test arranges duringLoad or failLoads before it makes a request, waits
 * for a logged or reported state, then compares the log. Requests are told apart by the number at
 * the start of their bytes, which idOf reads back.
 */
#include "loader/LatestFileLoadCoordinator.h"

#include "PipeWatchdog.h"
#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using loadertest::ObjectLedger;
using loadertest::TrackedObject;
using loadertest::waitUntil;
using Coordinator = Karvo::Pelorin::LatestFileLoadCoordinator<TrackedObject>;
using LoadedFile = Coordinator::LoadedFile;

// The block holds the text's UTF-8 bytes without a terminating zero.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Parsing stops at the first character that is not a digit, so a long file starting with "8 "
// still reads as 8.
int idOf (const juce::MemoryBlock& data)
{
    return data.toString().getIntValue();
}

// What the coordinator told its owner, in order.
struct OwnerLog
{
    struct BusyCall
    {
        bool busy;
        // Read inside the busy callback, to show whether the outcome was already set when the
        // owner was told.
        bool lastFailedSeen;
        std::thread::id thread;
    };

    std::vector<LoadedFile> loads;
    std::vector<LoadedFile> completions;
    std::vector<BusyCall> busyCalls;
    std::thread::id worker;

    mutable std::mutex mutex;

    // Returns by value, so the result is a copy made under the lock and can be read after it is
    // released. The mutex is not recursive: the function passed in must not call a helper that
    // locks it again.
    template <typename Function>
    auto locked (Function&& function) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return function();
    }
};

class CoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override { coordinator = makeCoordinator(); }

    std::unique_ptr<Coordinator> makeCoordinator()
    {
        auto made = std::make_unique<Coordinator> ("Test Loader");
        // The busy function must ask the coordinator it belongs to. The fixture's pointer does not
        // name that one before makeCoordinator's result is assigned, nor while an old coordinator
        // is being replaced.
        auto* raw = made.get();
        made->setLoadFunction ([this] (const LoadedFile& file) { return loadAndRecord (file); });
        // The object is not moved out of the unnamed parameter, so it dies with it, on the thread
        // that ran the completion.
        made->setCompletionFunction ([this] (LoadedFile&& file, std::unique_ptr<TrackedObject>) {
            const std::lock_guard<std::mutex> lock (log.mutex);
            log.completions.push_back (file);
        });
        made->setBusyFunction ([this, raw] (bool busy) {
            const std::lock_guard<std::mutex> lock (log.mutex);
            log.busyCalls.push_back ({ busy, raw->lastRequestFailed(), std::this_thread::get_id() });
        });
        return made;
    }

    // Runs on the worker. The lock ends before duringLoad is called, so a test can read the log
    // while a load is held there.
    std::unique_ptr<TrackedObject> loadAndRecord (const LoadedFile& file)
    {
        {
            const std::lock_guard<std::mutex> lock (log.mutex);
            log.loads.push_back (file);
            log.worker = std::this_thread::get_id();
        }

        if (duringLoad)
            duringLoad (file);

        if (failLoads)
            return nullptr;

        // The object carries its request's number, so the ledger can be asked about request 50 by
        // that number.
        return std::make_unique<TrackedObject> (ledger, idOf (file.data));
    }

    std::vector<int> loadedIds() const
    {
        return log.locked ([this] {
            std::vector<int> ids;
            for (const auto& load : log.loads)
                ids.push_back (idOf (load.data));
            return ids;
        });
    }

    std::vector<int> completedIds() const
    {
        return log.locked ([this] {
            std::vector<int> ids;
            for (const auto& completion : log.completions)
                ids.push_back (idOf (completion.data));
            return ids;
        });
    }

    std::vector<OwnerLog::BusyCall> busyCalls() const
    {
        return log.locked ([this] { return log.busyCalls; });
    }

    std::thread::id workerThread() const
    {
        return log.locked ([this] { return log.worker; });
    }

    // Idle here means that no request is outstanding. After cancelPending that is already so while
    // a load still runs; a test that needs the worker itself at rest waits for isWorkerIdle.
    bool waitForIdle (int timeoutMs = 5000)
    {
        return waitUntil ([this] { return ! coordinator->isBusy(); }, timeoutMs);
    }

    ObjectLedger ledger;
    OwnerLog log;
    // The worker reads this and failLoads without a lock, so tests change them only while no load
    // is running.
    std::function<void (const LoadedFile&)> duringLoad;
    bool failLoads = false;
    // Declared last and therefore destroyed first: the callbacks on the worker use the members
    // above.
    std::unique_ptr<Coordinator> coordinator;
};

// Blocks the first load until released, so that requests can arrive while it runs.
struct LoadGate
{
    // Manual-reset events: once signalled they stay so, whichever thread arrives first.
    juce::WaitableEvent entered { true };
    juce::WaitableEvent release { true };
    std::atomic<int> calls { 0 };
    // Starts true, so that reading false proves the first load went past the gate and found itself
    // stale.
    std::atomic<bool> firstLoadStillCurrentAfterRelease { true };

    // The returned function refers to the gate and to the caller's pointer variable, so both must
    // outlive the load that uses them.
    std::function<void (const LoadedFile&)> blockFirstLoad (Coordinator*& coordinator)
    {
        return [this, &coordinator] (const LoadedFile& file) {
            if (calls++ != 0)
                return;
            entered.signal();
            // The timeout keeps a failed test from holding the worker for good.
            release.wait (5000);
            firstLoadStillCurrentAfterRelease = coordinator->isCurrent (file.generation);
        };
    }
};

// Requests 2 to 50 arrive while load 1 is held, each replacing the one that waits, so only 1 and
// 50 are loaded and only 50 completes. Busy spans the whole run: one call with true on the
// requesting thread, one with false on the worker, and none for the 49 requests between.
TEST_F (CoordinatorTest, RequestsDuringALoadCollapseIntoTheLastAndTheStaleObjectDiesOnTheWorker)
{
    LoadGate gate;
    Coordinator* raw = coordinator.get();
    duringLoad = gate.blockFirstLoad (raw);

    ASSERT_TRUE (coordinator->requestLoad (bytesOf ("1"), "first", 0, -1.0));
    ASSERT_TRUE (gate.entered.wait (5000));

    for (int id = 2; id <= 50; ++id)
        ASSERT_TRUE (coordinator->requestLoad (bytesOf (juce::String (id)), "next", 0, -1.0));

    EXPECT_TRUE (coordinator->isBusy());
    gate.release.signal();

    // Both objects, 1 and 50, must be gone before the ledger is asked which thread destroyed them.
    ASSERT_TRUE (waitUntil ([this] { return ledger.destroyed.load() == 2; }));
    ASSERT_TRUE (waitForIdle());

    EXPECT_FALSE (gate.firstLoadStillCurrentAfterRelease.load());
    EXPECT_EQ (loadedIds(), (std::vector<int> { 1, 50 }));
    EXPECT_EQ (completedIds(), (std::vector<int> { 50 }));

    // The stale object, and the one the completion left in its argument, die on the worker.
    EXPECT_EQ (ledger.destroyerOf (1), workerThread());
    EXPECT_EQ (ledger.destroyerOf (50), workerThread());
    EXPECT_NE (workerThread(), std::this_thread::get_id());

    const auto calls = busyCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_TRUE (calls[0].busy);
    EXPECT_EQ (calls[0].thread, std::this_thread::get_id());
    EXPECT_FALSE (calls[1].busy);
    EXPECT_EQ (calls[1].thread, workerThread());
    EXPECT_FALSE (calls[1].lastFailedSeen);
    EXPECT_FALSE (coordinator->lastRequestFailed());
}

// Request 3 replaces request 2 while the worker is still inside the completion of 1, so 2 is never
// loaded. Busy stays true from the first request until 3 is done, which is why only two busy calls
// are logged.
TEST_F (CoordinatorTest, TwoRequestsMadeBeforeTheWorkerLooksCostOneLoad)
{
    // Requests made from inside a completion are queued before the worker can look again,
    // and the locks are recursive, so the completion may make them.
    coordinator->setCompletionFunction ([this] (LoadedFile&& file, std::unique_ptr<TrackedObject>) {
        {
            // Released before the requests below: requestLoad can call the busy function on the
            // requesting thread, and that takes this same non-recursive mutex.
            const std::lock_guard<std::mutex> lock (log.mutex);
            log.completions.push_back (file);
        }

        if (idOf (file.data) == 1)
        {
            coordinator->requestLoad (bytesOf ("2"), "second", 0, -1.0);
            coordinator->requestLoad (bytesOf ("3"), "third", 0, -1.0);
        }
    });

    ASSERT_TRUE (coordinator->requestLoad (bytesOf ("1"), "first", 0, -1.0));
    ASSERT_TRUE (waitUntil ([this] { return completedIds().size() == 2; }));
    ASSERT_TRUE (waitForIdle());

    EXPECT_EQ (loadedIds(), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (completedIds(), (std::vector<int> { 1, 3 }));

    const auto calls = busyCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_TRUE (calls[0].busy);
    EXPECT_FALSE (calls[1].busy);
    EXPECT_FALSE (coordinator->lastRequestFailed());
}

// A cancel does not interrupt a load function that is already running. It makes the load's
// generation stale, so the object that the load returns later is destroyed without a completion
// and without another busy call.
TEST_F (CoordinatorTest, CancelPendingIdlesAtOnceAndTheRunningLoadsObjectIsDestroyed)
{
    LoadGate gate;
    Coordinator* raw = coordinator.get();
    duringLoad = gate.blockFirstLoad (raw);

    ASSERT_TRUE (coordinator->requestLoad (bytesOf ("1"), "first", 0, -1.0));
    ASSERT_TRUE (gate.entered.wait (5000));

    coordinator->cancelPending();

    // Told on the cancelling thread, before the load has even returned.
    auto calls = busyCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_FALSE (calls[1].busy);
    EXPECT_EQ (calls[1].thread, std::this_thread::get_id());
    EXPECT_FALSE (coordinator->isBusy());
    EXPECT_FALSE (coordinator->lastRequestFailed());

    gate.release.signal();
    ASSERT_TRUE (waitUntil ([this] { return ledger.isDestroyed (1); }));
    // The object's death does not mean that the worker has finished with the request; only once it
    // is idle is the count of two busy calls final.
    ASSERT_TRUE (waitUntil ([this] { return coordinator->isWorkerIdle(); }));

    EXPECT_FALSE (gate.firstLoadStillCurrentAfterRelease.load());
    EXPECT_EQ (ledger.destroyerOf (1), workerThread());
    EXPECT_TRUE (completedIds().empty());
    EXPECT_EQ (busyCalls().size(), 2u);
    EXPECT_FALSE (coordinator->isBusy());
    EXPECT_FALSE (coordinator->lastRequestFailed());
}

// A refusal is decided inside requestLoad: it returns false and sets lastRequestFailed, with no
// busy call and no run of the load function.
TEST_F (CoordinatorTest, RequestsWithNothingToLoadAreRefused)
{
    const auto directory = juce::File::createTempFile ("coordinator-dir");
    ASSERT_TRUE (directory.createDirectory());
    const auto missing = directory.getChildFile ("missing.nam");
    // A pipe would hold the worker waiting for a writer, a device never ends.
    const pipewatchdog::PipeWatchdog pipe (directory.getChildFile ("pipe.nam"));
    ASSERT_TRUE (pipe.wasMade());
    const auto device = directory.getChildFile ("zero.nam");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    struct Refusal
    {
        const char* what;
        std::function<bool (Coordinator&)> request;
    };

    const Refusal refusals[] = {
        { "empty block", [] (Coordinator& c) { return c.requestLoad (juce::MemoryBlock(), "empty", 0, -1.0); } },
        { "missing file", [&] (Coordinator& c) { return c.requestLoad (missing, 0, -1.0); } },
        { "directory", [&] (Coordinator& c) { return c.requestLoad (directory, 0, -1.0); } },
        { "device", [&] (Coordinator& c) { return c.requestLoad (device, 0, -1.0); } },
        { "named pipe", [&] (Coordinator& c) { return c.requestLoad (directory.getChildFile ("pipe.nam"), 0, -1.0); } },
    };

    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.what);
        // A new coordinator for each case starts with lastRequestFailed false, so the true read
        // below comes from this refusal alone.
        coordinator = makeCoordinator();
        ASSERT_FALSE (coordinator->lastRequestFailed());

        EXPECT_FALSE (refusal.request (*coordinator));
        EXPECT_TRUE (coordinator->lastRequestFailed());
        EXPECT_FALSE (coordinator->isBusy());
        EXPECT_TRUE (busyCalls().empty());
    }

    ASSERT_TRUE (waitUntil ([this] { return coordinator->isWorkerIdle(); }));
    EXPECT_TRUE (loadedIds().empty());
    // Destroyed before the pipe is asked, so that no worker is left that could still open it.
    coordinator.reset();
    EXPECT_FALSE (pipe.hadToRelease()) << "the worker waited on the pipe";
    directory.deleteRecursively();
}

// Unlike an empty memory block, an empty file passes the request's checks. The worker then finds
// no bytes, skips the load function and ends the request as a failure.
TEST_F (CoordinatorTest, AnEmptyFileIsAcceptedAndEndsAsAFailure)
{
    const auto file = juce::File::createTempFile (".nam");
    ASSERT_TRUE (file.create());

    ASSERT_TRUE (coordinator->requestLoad (file, 0, -1.0));
    ASSERT_TRUE (waitUntil ([this] { return busyCalls().size() == 2; }));

    EXPECT_FALSE (coordinator->isBusy());
    EXPECT_TRUE (coordinator->lastRequestFailed());
    // The failure flag has to be set before the busy function is called with false, since an owner
    // may read it there.
    EXPECT_TRUE (busyCalls()[1].lastFailedSeen);
    EXPECT_TRUE (loadedIds().empty());
    file.deleteFile();
}

// Makes one request from bytes and one from a file, and checks that the load function and the
// completion see the same fields. A request from bytes keeps its given name and an empty file; one
// from a file takes its name from the file.
TEST_F (CoordinatorTest, RequestFieldsReachTheLoadFunctionAndTheCompletion)
{
    ASSERT_TRUE (coordinator->requestLoad (bytesOf ("7"), "Bytes Model", 41, 0.25));
    ASSERT_TRUE (waitUntil ([this] { return completedIds().size() == 1; }));
    ASSERT_TRUE (waitForIdle());

    // A file larger than one 64 KiB chunk; it starts with the text the load function reads.
    juce::MemoryBlock contents (200002);
    // Varied letters make a lost, repeated or misplaced chunk show up when the bytes are compared.
    // The 200002 bytes are three chunks of 65536 and 3394 more.
    juce::Random random (17);
    for (size_t i = 0; i < contents.getSize(); ++i)
        contents[i] = static_cast<char> ('a' + random.nextInt (26));
    contents[0] = '8';
    // The space ends the number, so idOf reads 8 whatever letters follow.
    contents[1] = ' ';

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("Amp Model", ".nam");
    ASSERT_TRUE (file.replaceWithData (contents.getData(), contents.getSize()));

    ASSERT_TRUE (coordinator->requestLoad (file, 0, -1.0));
    ASSERT_TRUE (waitUntil ([this] { return completedIds().size() == 2; }));
    ASSERT_TRUE (waitForIdle());

    const auto loads = log.locked ([this] { return log.loads; });
    const auto completions = log.locked ([this] { return log.completions; });
    ASSERT_EQ (loads.size(), 2u);

    for (const auto* seen : { &loads, &completions })
    {
        const auto& bytes = (*seen)[0];
        EXPECT_EQ (bytes.name, "Bytes Model");
        EXPECT_EQ (bytes.ownerGeneration, 41u);
        EXPECT_EQ (bytes.slimmableSize, 0.25);
        EXPECT_EQ (bytes.file, juce::File());
        EXPECT_NE (bytes.generation, 0u);

        const auto& fromFile = (*seen)[1];
        // Compared with the file's own name because getNonexistentChildFile may have added a
        // number to it.
        EXPECT_EQ (fromFile.name, file.getFileNameWithoutExtension());
        EXPECT_EQ (fromFile.file, file);
        EXPECT_EQ (fromFile.ownerGeneration, 0u);
        EXPECT_EQ (fromFile.slimmableSize, -1.0);
        EXPECT_TRUE (fromFile.data == contents);
        // Generations grow from request to request, which lets an older load be told from the
        // latest.
        EXPECT_GT (fromFile.generation, bytes.generation);
    }

    EXPECT_FALSE (coordinator->lastRequestFailed());
    file.deleteFile();
}

// A model file of gigabytes must not fill memory before the load function can refuse it.
TEST_F (CoordinatorTest, AFileIsReadNoFurtherThanTheLargestSizePlusOneChunk)
{
    // The rest is zeros, so the text idOf parses ends after the 9.
    juce::MemoryBlock contents (1000000, true);
    contents[0] = '9';
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Large Model", ".nam");
    ASSERT_TRUE (file.replaceWithData (contents.getData(), contents.getSize()));

    coordinator->setLargestFileBytes (100000);
    ASSERT_TRUE (coordinator->requestLoad (file, 0, -1.0));
    ASSERT_TRUE (waitUntil ([this] { return completedIds().size() == 1; }));
    ASSERT_TRUE (waitForIdle());

    const auto loads = log.locked ([this] { return log.loads; });
    ASSERT_EQ (loads.size(), 1u);
    // The load function must receive more than the limit to see that the file is too large. With a
    // limit of 100000, between 100001 and 165536 bytes may arrive.
    EXPECT_GT (loads[0].data.getSize(), 100000u);
    EXPECT_LE (loads[0].data.getSize(), 100000u + 65536u);
    EXPECT_EQ (loads[0].data[0], '9');

    // At the largest size itself the whole file arrives.
    coordinator->setLargestFileBytes (contents.getSize());
    ASSERT_TRUE (coordinator->requestLoad (file, 0, -1.0));
    ASSERT_TRUE (waitUntil ([this] { return completedIds().size() == 2; }));
    // Index 1 exists by now, because a load is logged before its completion.
    EXPECT_EQ (log.locked ([this] { return log.loads[1].data.getSize(); }), contents.getSize());
    file.deleteFile();
}

// Each of these requests is accepted and fails only on the worker, so busy goes true and then
// false, with the failure visible in the second call. A missing completion counts as a failure
// even though the object was built.
TEST_F (CoordinatorTest, FailuresOnTheWorkerEndIdleWithLastFailedSet)
{
    struct Failure
    {
        const char* what;
        std::function<void()> arrange;
        bool objectBuilt;
    };

    const Failure failures[] = {
        { "load function returns null", [this] { failLoads = true; }, false },
        { "no load function", [this] { coordinator->setLoadFunction (nullptr); }, false },
        { "no completion", [this] { coordinator->setCompletionFunction (nullptr); }, true },
    };

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.what);
        // The assignment destroys the previous coordinator, so its worker can no longer write to
        // the log cleared next.
        coordinator = makeCoordinator();
        log.locked ([this] { log.loads.clear(); log.busyCalls.clear(); return 0; });
        // The first case sets this, and the last one needs a load that succeeds.
        failLoads = false;
        failure.arrange();
        const int destroyedBefore = ledger.destroyed.load();

        ASSERT_TRUE (coordinator->requestLoad (bytesOf ("5"), "five", 0, -1.0));
        ASSERT_TRUE (waitUntil ([this] { return busyCalls().size() == 2; }));

        EXPECT_FALSE (coordinator->isBusy());
        EXPECT_TRUE (coordinator->lastRequestFailed());
        EXPECT_TRUE (busyCalls()[1].lastFailedSeen);
        EXPECT_TRUE (completedIds().empty());

        if (failure.objectBuilt)
        {
            // Nothing more is waited for here: the object must be destroyed before the second busy
            // call is made.
            EXPECT_EQ (ledger.destroyed.load(), destroyedBefore + 1);
            EXPECT_EQ (ledger.destroyerOf (5), workerThread());
        }
    }
}

// stopLoading makes the running load stale and returns only when the worker thread has ended. The
// load still hands back an object after giving up, and the worker destroys it.
TEST_F (CoordinatorTest, StopLoadingAbandonsTheRunningLoadAndRefusesLaterRequests)
{
    // The load function polls the cancel test, as the model loader does.
    std::atomic<bool> loadGaveUp { false };
    duringLoad = [this, &loadGaveUp] (const LoadedFile& file) {
        while (coordinator->isCurrent (file.generation))
            juce::Thread::sleep (1);
        loadGaveUp = true;
    };

    ASSERT_TRUE (coordinator->requestLoad (bytesOf ("1"), "one", 0, -1.0));
    // The load must have begun before the stop, or there would be no running load to abandon and
    // no object 1 to ask about.
    ASSERT_TRUE (waitUntil ([this] { return ! loadedIds().empty(); }));

    coordinator->stopLoading();

    // Read without waiting, because the worker has ended by the time stopLoading returns.
    EXPECT_TRUE (loadGaveUp.load());
    EXPECT_FALSE (coordinator->isThreadRunning());
    EXPECT_EQ (ledger.destroyerOf (1), workerThread());
    EXPECT_TRUE (completedIds().empty());
    EXPECT_FALSE (coordinator->isBusy());
    EXPECT_FALSE (coordinator->lastRequestFailed());
    EXPECT_EQ (busyCalls().size(), 1u); // stopping does not call the busy function

    // A second stop must do no harm, and a request after it is refused like one with nothing to
    // load.
    coordinator->stopLoading();
    EXPECT_FALSE (coordinator->requestLoad (bytesOf ("2"), "two", 0, -1.0));
    EXPECT_TRUE (coordinator->lastRequestFailed());
    EXPECT_FALSE (coordinator->isBusy());
    EXPECT_FALSE (coordinator->isCurrent (1));
}

// The first part lets requests and cancels collide and checks no single outcome, since a cancel
// may drop any of them. The rounds after it have no cancels, so each must settle with its second
// request completed.
TEST_F (CoordinatorTest, BusyEndsFalseAfterRacingRequestsAndCancels)
{
    // Requests and cancels race a worker whose loads finish at once; a flag set in the wrong
    // order would leave the coordinator busy, or lose the outcome of the latest request.
    std::atomic<bool> done { false };
    std::thread canceller ([this, &done] {
        while (! done.load())
        {
            coordinator->cancelPending();
            std::this_thread::yield();
        }
    });

    for (int id = 1; id <= 500; ++id)
        coordinator->requestLoad (bytesOf (juce::String (id)), "racing", 0, -1.0);

    done = true;
    // No cancel may still be under way when the rounds begin, or it could drop a request they wait
    // for.
    canceller.join();

    // Pairs of requests: the second lands while the worker still runs the first, so the
    // worker takes it without sleeping and can finish it before its requester returns.
    for (int round = 0; round < 200; ++round)
    {
        // Ids run from 1000 to 1199, apart from 999 and the racing 1 to 500, so the last
        // completion can match only this round's second request.
        const int id = 1000 + round;
        ASSERT_TRUE (coordinator->requestLoad (bytesOf ("999"), "overtaken", 0, -1.0));
        ASSERT_TRUE (coordinator->requestLoad (bytesOf (juce::String (id)), "settled", 0, -1.0));
        // A busy flag left set fails the round after one second instead of hanging the test.
        ASSERT_TRUE (waitForIdle (1000)) << "round " << round;
        ASSERT_FALSE (coordinator->lastRequestFailed());
        // The completion must be logged before busy turns false, as nothing else is waited for.
        ASSERT_EQ (completedIds().back(), id);
    }

    // With the worker ended, no object can still be in the making, so the two counts must agree.
    coordinator->stopLoading();
    EXPECT_EQ (ledger.created.load(), ledger.destroyed.load());
}

} // namespace
