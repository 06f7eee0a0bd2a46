/*
 * Exercises the shared temporary session: stores opened on the same root meet through
 * manifest.json, which names the session and lists its running instances and registered files.
 * Opening a store prunes instances not seen lately, then joins the session if a live one remains
 * or starts a new one; destroying it takes its entry out, and the last to leave removes the
 * session. Tests therefore plant a manifest first, open or close stores, and read the file again.
 * Folders are deleted in the background, so a test waits for that work before it checks that a
 * folder is gone.
 */
#include "library/BackgroundRemoval.h"
#include "library/LibraryFiles.h"
#include "library/SafePaths.h"
#include "library/StoragePaths.h"
#include "library/TempSessionStore.h"

#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace librarytest
{

using namespace Karvo::Pelorin;
using namespace Karvo::Pelorin::Tone3000;

namespace
{

using librarytest::object;

class TempSessionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { librarytest::clearProgramData(); }

    // Declared before manifestFile, which is built from it.
    const juce::File root = StoragePaths::tempRootDirectory();
    const juce::File manifestFile = root.getChildFile ("manifest.json");

    // Reads the file anew on each call, so an assertion sees what the stores have written and not
    // an earlier copy.
    juce::var manifest() { return librarytest::readJsonFile (manifestFile); }

    juce::Array<juce::var> instances() { return TempSessionStore::manifestArray (manifest(), "instances"); }
    juce::Array<juce::var> files() { return TempSessionStore::manifestArray (manifest(), "files"); }

    void writeManifest (const juce::var& value)
    {
        // A test may plant a manifest before any store has opened and created the root.
        root.createDirectory();
        LibraryFiles::writeJson (manifestFile, value);
    }

    static juce::var instance (const juce::String& id, std::int64_t lastSeen)
    {
        // The cast is needed where std::int64_t is long: juce::var has constructors for int and
        // juce::int64 (long long), and a plain long would be ambiguous between them.
        return object ({ { "id", id }, { "lastSeenMilliseconds", (juce::int64) lastSeen } });
    }

    static std::int64_t now() { return juce::Time::currentTimeMillis(); }

    juce::File sessionFolder (const juce::String& id) { return root.getChildFile ("sessions").getChildFile (id); }

    juce::Array<juce::File> retiredFolders()
    {
        // Looks at direct children of the root, where a session folder waits under a ".deleting-"
        // name until the background work has removed it.
        return root.findChildFiles (juce::File::findDirectories, false, ".deleting-*");
    }
};

TEST_F (TempSessionStoreTest, theFirstStoreWritesANewManifestAndCreatesItsSession)
{
    TempSessionStore store (root);

    ASSERT_TRUE (store.isOpened());
    EXPECT_TRUE (SafePaths::isSessionId (store.getSessionId()));
    // Stricter than isSessionId, which also accepts capitals: new ids are written in lower case.
    EXPECT_TRUE (store.getSessionId().containsOnly ("0123456789abcdef"));
    EXPECT_TRUE (store.sessionDirectory().isDirectory());
    EXPECT_EQ (store.sessionDirectory(), sessionFolder (store.getSessionId()));
    EXPECT_EQ (store.downloadsDirectory(), store.sessionDirectory().getChildFile ("downloads"));

    const auto text = manifestFile.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // Has to be a named variable: it keeps the parsed object alive for the reference to its
    // properties on the next line.
    const auto written = manifest();
    const auto& properties = written.getDynamicObject()->getProperties();
    // Fatal on a mismatch, because the names are then fetched by index. The order is part of the
    // check, as juce::NamedValueSet keeps properties as they were added.
    ASSERT_EQ (properties.size(), 4);
    EXPECT_EQ (properties.getName (0).toString(), "version");
    EXPECT_EQ (properties.getName (1).toString(), "sessionId");
    EXPECT_EQ (properties.getName (2).toString(), "instances");
    EXPECT_EQ (properties.getName (3).toString(), "files");
    EXPECT_EQ ((int) written["version"], 1);
    EXPECT_EQ (written["sessionId"].toString(), store.getSessionId());
    ASSERT_EQ (instances().size(), 1);
    EXPECT_EQ (instances()[0]["id"].toString(), store.getInstanceId());
    EXPECT_TRUE (SafePaths::isSessionId (store.getInstanceId()));
    // Allows a minute between the store's opening and this line, so a slow machine does not fail
    // the test.
    EXPECT_GT (LibraryFiles::readInt64 (instances()[0]["lastSeenMilliseconds"]), now() - 60000);
    EXPECT_TRUE (files().isEmpty());
}

TEST_F (TempSessionStoreTest, aSecondStoreJoinsAndTheLastToLeaveRemovesTheSession)
{
    // Held by pointer so that the test decides which store leaves first.
    auto first = std::make_unique<TempSessionStore> (root);
    const auto downloaded = librarytest::writeFile (first->downloadsDirectory().getChildFile ("a.tmp"), "x");
    first->registerFile (downloaded);

    auto second = std::make_unique<TempSessionStore> (root);
    EXPECT_EQ (second->getSessionId(), first->getSessionId());
    EXPECT_EQ (instances().size(), 2);
    EXPECT_EQ (files().size(), 1);

    const auto folder = first->sessionDirectory();
    first.reset();
    // The one that started the session has left, but the session belongs to whoever is still
    // listed, so its files stay.
    ASSERT_EQ (instances().size(), 1);
    EXPECT_EQ (instances()[0]["id"].toString(), second->getInstanceId());
    EXPECT_TRUE (downloaded.existsAsFile());

    second.reset();
    // The session folder is deleted on another thread; without waiting, the checks below could run
    // too early.
    BackgroundRemoval::waitUntilIdleForTesting();
    EXPECT_FALSE (manifestFile.exists());
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (retiredFolders().isEmpty());
}

TEST_F (TempSessionStoreTest, staleEntriesArePrunedAndALiveOneKeepsTheSession)
{
    const auto liveId = TempSessionStore::newId();
    const auto sessionId = TempSessionStore::newId();
    sessionFolder (sessionId).createDirectory();

    // Of four entries one survives. 121 seconds without a sign of life is too long and 100 seconds
    // is not, so the limit lies between them. An entry without a time and one that is no object
    // are dropped as well. With the new store's own entry behind the survivor, the list has two.
    writeManifest (object ({ { "sessionId", sessionId },
                             { "instances", juce::Array<juce::var> { instance ("old", now() - 121000),
                                                                     object ({ { "id", "no-time" } }),
                                                                     42,
                                                                     instance (liveId, now() - 100000) } },
                             { "files", juce::Array<juce::var> { "sessions/x/downloads/a" } },
                             { "unknownKey", "kept" } }));

    TempSessionStore store (root);
    EXPECT_EQ (store.getSessionId(), sessionId);
    ASSERT_EQ (instances().size(), 2);
    EXPECT_EQ (instances()[0]["id"].toString(), liveId);
    EXPECT_EQ (instances()[1]["id"].toString(), store.getInstanceId());
    // The file entry stays although nothing exists at that path: while the session lives on,
    // opening does not tidy this list.
    EXPECT_EQ (files().size(), 1);
    // Keys the store does not know survive its rewriting of the manifest, so it must change the
    // object it read instead of building a new one.
    EXPECT_EQ (manifest()["unknownKey"].toString(), "kept");
}

TEST_F (TempSessionStoreTest, aSessionWhoseInstancesAreAllStaleIsReplacedAndRemoved)
{
    const auto oldId = TempSessionStore::newId();
    librarytest::writeFile (sessionFolder (oldId).getChildFile ("downloads/old.tmp"), "x");
    // The single entry is 300 seconds old, so no live instance is left. The old id and file list
    // then go together, since the listed files lie in the folder being removed.
    writeManifest (object ({ { "sessionId", oldId },
                             { "instances", juce::Array<juce::var> { instance ("gone", now() - 300000) } },
                             { "files", juce::Array<juce::var> { "sessions/" + oldId + "/downloads/old.tmp" } } }));

    TempSessionStore store (root);
    BackgroundRemoval::waitUntilIdleForTesting();

    EXPECT_NE (store.getSessionId(), oldId);
    EXPECT_FALSE (sessionFolder (oldId).exists());
    EXPECT_TRUE (retiredFolders().isEmpty());
    EXPECT_TRUE (files().isEmpty());
    EXPECT_EQ (instances().size(), 1);
}

TEST_F (TempSessionStoreTest, liveInstancesWithoutASessionIdGetANewOneAndKeepTheirFiles)
{
    // The live instance makes the difference to the test above: the id is replaced because it is
    // unusable, but the files may still be in use and stay listed.
    writeManifest (object ({ { "sessionId", "" },
                             { "instances", juce::Array<juce::var> { instance ("live", now()) } },
                             { "files", juce::Array<juce::var> { "kept" } } }));

    TempSessionStore store (root);
    EXPECT_TRUE (SafePaths::isSessionId (store.getSessionId()));
    EXPECT_EQ (files().size(), 1);
}

TEST_F (TempSessionStoreTest, manifestsThatAreNoObjectAreReplaced)
{
    for (const juce::String text : { "[1, 2]", "42", "{ broken", "" })
    {
        SCOPED_TRACE (text.toStdString());
        librarytest::writeFile (manifestFile, text);
        {
            // The inner block closes the store before the next text is written, so each round
            // begins without a running instance.
            TempSessionStore store (root);
            EXPECT_TRUE (SafePaths::isSessionId (manifest()["sessionId"].toString()));
            EXPECT_EQ (instances().size(), 1);
        }
        BackgroundRemoval::waitUntilIdleForTesting();
    }
}

TEST_F (TempSessionStoreTest, filesAreRegisteredOnceAndOnlyInsideTheRoot)
{
    TempSessionStore store (root);
    // Never created on disk: registering goes by the path alone.
    const auto file = store.downloadsDirectory().getChildFile ("model-1-x.tmp");

    // Five calls leave one entry. The repeat is ignored, and so are the empty file, the root
    // itself and a path outside it.
    store.registerFile (file);
    store.registerFile (file);
    store.registerFile (juce::File());
    store.registerFile (root);
    store.registerFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere"));

    ASSERT_EQ (files().size(), 1);
    // Stored relative to the root and with forward slashes.
    EXPECT_EQ (files()[0].toString(), "sessions/" + store.getSessionId() + "/downloads/model-1-x.tmp");

    store.unregisterFile (file);
    EXPECT_TRUE (files().isEmpty());
}

TEST_F (TempSessionStoreTest, leftoverRetiredFoldersAreRemovedAtTheNextOpen)
{
    // Stands for a removal cut short when its process ended. No manifest mentions this folder, so
    // it has to be found by its name.
    librarytest::writeFile (root.getChildFile (".deleting-" + TempSessionStore::newId()).getChildFile ("a/b"), "x");

    TempSessionStore store (root);
    BackgroundRemoval::waitUntilIdleForTesting();
    EXPECT_TRUE (retiredFolders().isEmpty());
}

TEST_F (TempSessionStoreTest, hostileManifestsAndLinksNeverReachFoldersOutsideTheRoot)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto victim = home.getChildFile ("victim");
    const auto precious = librarytest::writeFile (victim.getChildFile ("precious.txt"), "keep");

    // A session id that climbs out, or names a linked folder, with every instance stale.
    const auto linkedId = TempSessionStore::newId();
    // The parent has to exist before a link can be made in it.
    root.getChildFile ("sessions").createDirectory();
    ASSERT_TRUE (victim.createSymbolicLink (sessionFolder (linkedId), true));
    // Named like a retired folder, so the clean-up at opening meets it and must not delete through
    // it.
    ASSERT_TRUE (victim.createSymbolicLink (root.getChildFile (".deleting-linked"), true));

    // The last id has the proper 32-digit form, so a check of the form alone would let it pass;
    // what gives it away is that its folder is a link.
    const juce::String hostileIds[] { "../../../victim", victim.getFullPathName(), "~/victim", "..", linkedId };

    for (const auto& id : hostileIds)
    {
        SCOPED_TRACE (id.toStdString());
        // A last-seen time of 1 ms after the epoch is stale by any clock, which makes opening the
        // store try to retire the named session.
        writeManifest (object ({ { "sessionId", id },
                                 { "instances", juce::Array<juce::var> { instance ("gone", 1) } } }));
        {
            TempSessionStore store (root);
            EXPECT_TRUE (SafePaths::isSessionId (store.getSessionId()));
        }
        // The file could still be lost in the background, so looking at it any earlier would prove
        // nothing.
        BackgroundRemoval::waitUntilIdleForTesting();
        EXPECT_TRUE (precious.existsAsFile());
    }
}

TEST_F (TempSessionStoreTest, theHeartbeatKeepsALongRunningInstanceFromBeingTakenForGone)
{
    TempSessionStore running (root);

    // The running instance opened long ago, as far as the manifest tells.
    auto aged = manifest();
    aged.getDynamicObject()->setProperty ("instances", juce::Array<juce::var> { instance (running.getInstanceId(), now() - 600000) });
    writeManifest (aged);

    // Has to come before the newcomer opens. With the entry still 600 seconds old, the newcomer
    // would take the session for abandoned and retire it.
    running.refreshLastSeen();
    const auto downloads = librarytest::writeFile (running.downloadsDirectory().getChildFile ("in-use.tmp"), "x");

    {
        // Joins and leaves at the end of the block. The running store is still listed then, so
        // leaving must not remove the session.
        TempSessionStore newcomer (root);
        EXPECT_EQ (newcomer.getSessionId(), running.getSessionId());
    }
    BackgroundRemoval::waitUntilIdleForTesting();
    EXPECT_TRUE (downloads.existsAsFile());

    // An entry that another instance dropped is listed again.
    auto dropped = manifest();
    dropped.getDynamicObject()->setProperty ("instances", juce::Array<juce::var>());
    writeManifest (dropped);
    running.refreshLastSeen();
    // The list was emptied, so this one entry can only come from the refresh, which adds the
    // instance when it finds none to update.
    ASSERT_EQ (instances().size(), 1);
    EXPECT_EQ (instances()[0]["id"].toString(), running.getInstanceId());
}

TEST_F (TempSessionStoreTest, aSessionRetiredWhileItsInstanceStillRanIsRemovedWhenThatInstanceLeaves)
{
    auto orphan = std::make_unique<TempSessionStore> (root);
    const auto orphanSession = orphan->getSessionId();

    // The instance stalled for longer than the stale limit: a newcomer takes it for gone,
    // starts its own session and retires the old folder.
    auto aged = manifest();
    aged.getDynamicObject()->setProperty ("instances", juce::Array<juce::var> { instance (orphan->getInstanceId(), now() - 600000) });
    writeManifest (aged);
    // No refresh happens before this, unlike in the test above, so the 600-second-old entry is
    // pruned. The newcomer also outlives the orphan, which keeps a manifest on disk for the final
    // checks.
    TempSessionStore newcomer (root);
    ASSERT_NE (newcomer.getSessionId(), orphanSession);
    // Lets the old folder vanish first, so that the write below really brings it back.
    BackgroundRemoval::waitUntilIdleForTesting();

    // The orphan goes on downloading into its own session, which its heartbeat can no
    // longer keep; the folder comes back.
    ASSERT_TRUE (librarytest::writeFile (orphan->downloadsDirectory().getChildFile ("late.tmp"), "x").existsAsFile());
    orphan->refreshLastSeen();
    const auto kept = librarytest::writeFile (newcomer.downloadsDirectory().getChildFile ("kept.tmp"), "x");

    // The manifest names the newcomer's session by now. Leaving must still remove the orphan's
    // folder, which the manifest no longer mentions, and must spare the newcomer's file, id and
    // entry.
    orphan.reset();
    BackgroundRemoval::waitUntilIdleForTesting();
    EXPECT_FALSE (sessionFolder (orphanSession).exists());
    EXPECT_TRUE (retiredFolders().isEmpty());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (manifest()["sessionId"].toString(), newcomer.getSessionId());
    ASSERT_EQ (instances().size(), 1);
    EXPECT_EQ (instances()[0]["id"].toString(), newcomer.getInstanceId());
}

TEST_F (TempSessionStoreTest, twoProcessesShareOneSession)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto ready = home.getChildFile ("peer-ready");
    const auto release = home.getChildFile ("peer-release");
    // Both files act as signals. A leftover "ready" would end the wait below too soon, and a
    // leftover "release" could let the peer leave before this store has joined.
    ready.deleteFile();
    release.deleteFile();

    juce::ChildProcess peer;
    // The 0 asks for no output streams, so the peer's output is not piped to this process, where
    // nobody reads it.
    ASSERT_TRUE (peer.start (juce::StringArray { juce::String::fromUTF8 (PELORIN_LIBRARY_PEER), "session", ready.getFullPathName(), release.getFullPathName() }, 0));

    // Polls every 10 ms for at most 6000 rounds, about a minute, and stops as soon as the file
    // appears.
    for (int i = 0; i < 6000 && ! ready.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (ready.existsAsFile());

    juce::String peerSession;
    {
        // Opened after the signal, so the peer already holds the session and this process is the
        // one that joins.
        TempSessionStore store (root);
        // The peer writes its session id into the ready file, which lets the two ids be compared
        // across processes.
        peerSession = ready.loadFileAsString();
        EXPECT_EQ (store.getSessionId(), peerSession);
        EXPECT_EQ (instances().size(), 2);

        release.create();
        ASSERT_TRUE (peer.waitForProcessToFinish (60000));
        EXPECT_EQ (peer.getExitCode(), 0u);
        // Read after the peer has exited, when its entry must be gone: two instances have become
        // one, and the session stays for this store.
        EXPECT_EQ (instances().size(), 1);
        EXPECT_TRUE (store.sessionDirectory().isDirectory());
    }

    // This store was the last to leave, so the removal runs in this process and can be waited for
    // here.
    BackgroundRemoval::waitUntilIdleForTesting();
    EXPECT_FALSE (sessionFolder (peerSession).exists());
}

} // namespace
} // namespace librarytest
