/*
 * Lets plug-in instances that run at the same time share one temporary download session, with a
 * manifest file as their meeting point. Opening drops entries not renewed lately, then joins the
 * recorded session if an instance remains, or else retires the old folder and starts a new
 * session. While open, a timer renews this instance's time, and files are entered and struck out
 * by relative path. Closing strikes out the instance, and the last one to leave takes the manifest
 * and the session folder with it. Manifest changes are made as read, edit and write under one
 * inter-process lock.
 */
#include "library/TempSessionStore.h"

#include "library/BackgroundRemoval.h"
#include "library/LibraryFiles.h"
#include "library/SafePaths.h"

namespace Karvo::Pelorin::Tone3000
{
namespace
{

const juce::Identifier versionKey ("version");
const juce::Identifier sessionIdKey ("sessionId");
const juce::Identifier instancesKey ("instances");
const juce::Identifier filesKey ("files");
const juce::Identifier idKey ("id");
const juce::Identifier lastSeenKey ("lastSeenMilliseconds");

juce::File manifestFileOf (const juce::File& root)
{
    return root.getChildFile ("manifest.json");
}

// An entry that is no object gets time 0, which open() treats as long out of date and removes.
std::int64_t lastSeenOf (const juce::var& instance)
{
    if (instance.getDynamicObject() == nullptr)
        return 0;
    return LibraryFiles::readInt64 (instance[lastSeenKey]);
}

juce::var makeInstance (const juce::String& id, std::int64_t lastSeen)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty (idKey, id);
    // Written as an integer so the time survives exactly.
    object->setProperty (lastSeenKey, LibraryFiles::int64ToJson (lastSeen));
    // The var takes over the reference-counted object; release() keeps the unique_ptr from
    // deleting it as well.
    return juce::var (object.release());
}

// Changes the manifest in place through its shared object; a value that is no object is left as it
// is.
void setMember (juce::var& manifest, const juce::Identifier& name, const juce::var& value)
{
    if (auto* object = manifest.getDynamicObject())
        object->setProperty (name, value);
}

// Holds the inter-process lock for one scope; `entered` tells whether it was taken.
struct ScopedManifestLock
{
    explicit ScopedManifestLock (juce::InterProcessLock& lockToEnter)
        : lock (lockToEnter), entered (lock.enter (-1)) {}

    ~ScopedManifestLock()
    {
        if (entered)
            lock.exit();
    }

    juce::InterProcessLock& lock;
    const bool entered;
};

} // namespace

class TempSessionStore::Heartbeat : private juce::Timer
{
public:
    explicit Heartbeat (TempSessionStore& ownerToRefresh) : owner (ownerToRefresh)
    {
        startTimer (heartbeatMilliseconds);
    }

    // Stops the timer first, so that no callback reaches an owner that is being taken down.
    ~Heartbeat() override { stopTimer(); }

private:
    void timerCallback() override { owner.refreshLastSeen(); }

    TempSessionStore& owner;
};

// The lock's name is made from `root`, because `tempRoot` has been moved from by then; `root` must
// therefore be initialised before `lock`.
TempSessionStore::TempSessionStore (juce::File tempRoot)
    : root (std::move (tempRoot)),
      instanceId (newId()),
      lock (LibraryFiles::sharedLockName ("Pelorin-Tone3000-Temp-", root))
{
    open();
}

TempSessionStore::~TempSessionStore()
{
    // Goes before release(): a later tick would find the instance unlisted, and refreshLastSeen()
    // adds an unlisted instance back.
    heartbeat.reset();

    if (opened)
        release();
}

juce::String TempSessionStore::newId()
{
    return juce::Uuid().toString();
}

// Without a session id this is the parent of all sessions, so the result must not be retired
// before open() has set the id. release() keeps to that by running only when `opened` is true.
juce::File TempSessionStore::sessionDirectory() const
{
    auto sessions = root.getChildFile ("sessions");
    return sessionId.isEmpty() ? sessions : sessions.getChildFile (sessionId);
}

juce::File TempSessionStore::downloadsDirectory() const
{
    return sessionDirectory().getChildFile ("downloads");
}

juce::var TempSessionStore::defaultManifest()
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty (versionKey, 1);
    // A null id reads as empty text, which fails the id check in open() and so leads to a new
    // session.
    object->setProperty (sessionIdKey, juce::var());
    object->setProperty (instancesKey, juce::Array<juce::var>());
    object->setProperty (filesKey, juce::Array<juce::var>());
    return juce::var (object.release());
}

juce::var TempSessionStore::readManifest() const
{
    auto parsed = LibraryFiles::readJson (manifestFileOf (root));
    if (parsed.getDynamicObject() != nullptr)
        return parsed;
    return defaultManifest();
}

// Returns a copy of the array, so added or removed elements count only once setMember() has put it
// back. Objects inside it are still shared with the manifest. A missing or wrongly typed member
// reads as empty.
juce::Array<juce::var> TempSessionStore::manifestArray (const juce::var& manifest, const juce::Identifier& name)
{
    if (auto* array = manifest[name].getArray())
        return *array;
    return {};
}

void TempSessionStore::writeManifest (const juce::var& manifest) const
{
    root.createDirectory();
    LibraryFiles::writeJson (manifestFileOf (root), manifest);
}

void TempSessionStore::retireFolder (const juce::File& folder) const
{
    if (! folder.isDirectory() || ! SafePaths::isInside (root, folder))
        return;

    // Renaming frees the session's name at once, while the slow removal runs in the background. If
    // the process ends before it is done, the ".deleting-" prefix lets the next open() find the
    // rest. When the move fails the folder stays where it is.
    const auto retired = root.getChildFile (".deleting-" + newId());
    if (folder.moveFileTo (retired))
        BackgroundRemoval::removeDirectory (retired);
}

void TempSessionStore::open()
{
    root.createDirectory();

    // Folders a crashed or interrupted run left behind. Only entries directly inside the
    // root are listed, and a symbolic link is removed as a link.
    for (const auto& leftover : root.findChildFiles (juce::File::findDirectories,
                                                     false, ".deleting-*", juce::File::FollowSymlinks::no))
        BackgroundRemoval::removeDirectory (leftover);

    const ScopedManifestLock scoped (lock);
    if (! scoped.entered)
        return;

    auto manifest = readManifest();
    if (manifest.getDynamicObject() == nullptr)
        return;

    // Entries older than this belong to instances that stopped renewing their time without
    // leaving, as after a crash. One exactly at the cutoff stays.
    const auto cutoff = LibraryFiles::nowMilliseconds() - staleAfterMilliseconds;
    auto instances = manifestArray (manifest, instancesKey);

    for (int i = instances.size(); --i >= 0;)
        if (lastSeenOf (instances.getReference (i)) < cutoff)
            instances.remove (i);

    // The id becomes a folder name below, so text that is not 32 hexadecimal digits is dropped
    // before it can enter a path. Ids from newId() have that form.
    auto oldId = manifest[sessionIdKey].toString();
    if (! SafePaths::isSessionId (oldId))
        oldId = {};

    // Nobody uses the old session any more, so its folder is retired and its file list emptied
    // along with the new id.
    if (instances.isEmpty())
    {
        if (oldId.isNotEmpty())
            retireFolder (root.getChildFile ("sessions").getChildFile (oldId));

        sessionId = newId();
        setMember (manifest, sessionIdKey, sessionId);
        setMember (manifest, filesKey, juce::Array<juce::var>());
    }
    else
    {
        // Other instances are still listed, so their session is joined and its file list kept; a
        // new id is drawn only when the recorded one was unusable.
        sessionId = oldId.isNotEmpty() ? oldId : newId();
        setMember (manifest, sessionIdKey, sessionId);
    }

    instances.add (makeInstance (instanceId, LibraryFiles::nowMilliseconds()));
    setMember (manifest, instancesKey, instances);

    sessionDirectory().createDirectory();
    writeManifest (manifest);
    opened = true;

    // Without a message manager there is no thread to deliver timer callbacks, so no heartbeat is
    // made.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        heartbeat = std::make_unique<Heartbeat> (*this);
}

void TempSessionStore::release()
{
    // Cleared first, so that refreshLastSeen(), registerFile() and unregisterFile() do nothing
    // from here on.
    opened = false;
    // Chosen under the lock but moved away after leaving it, so other instances do not wait for
    // the move.
    juce::File folderToRemove;

    {
        const ScopedManifestLock scoped (lock);

        if (scoped.entered)
        {
            auto manifest = readManifest();

            if (manifest.getDynamicObject() != nullptr)
            {
                auto instances = manifestArray (manifest, instancesKey);

                for (int i = instances.size(); --i >= 0;)
                    if (instances.getReference (i)[idKey].toString() == instanceId)
                        instances.remove (i);

                setMember (manifest, instancesKey, instances);

                // A session another instance retired while this one still ran (its
                // heartbeat gave up) is nobody's any more: no instance lists it and no
                // opener joins it, so this instance removes what it left there.
                if (manifest[sessionIdKey].toString() != sessionId)
                    folderToRemove = sessionDirectory();

                if (instances.isEmpty())
                {
                    folderToRemove = sessionDirectory();
                    // With the manifest gone, the next opener starts from defaultManifest() and
                    // draws a new id, so it does not join the folder about to be removed.
                    manifestFileOf (root).deleteFile();
                }
                else
                {
                    writeManifest (manifest);
                }
            }
        }
    }

    if (folderToRemove != juce::File())
        retireFolder (folderToRemove);
}

// Gives a path such as "sessions/<id>/downloads/a.nam", with forward slashes on every platform.
// Entries are compared as text, so registering and unregistering must both take their path from
// here. A file outside the root gives an empty string.
juce::String TempSessionStore::manifestPathOf (const juce::File& file) const
{
    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (root))
        return {};
    return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
}

void TempSessionStore::registerFile (const juce::File& file)
{
    editFiles (file, [] (juce::Array<juce::var>& files, const juce::String& path)
    {
        // A path already listed is not added again, so registering a file twice needs only one
        // unregistering.
        for (const auto& entry : files)
            if (entry.toString() == path)
                return;
        files.add (path);
    });
}

void TempSessionStore::unregisterFile (const juce::File& file)
{
    editFiles (file, [] (juce::Array<juce::var>& files, const juce::String& path)
    {
        for (int i = files.size(); --i >= 0;)
            if (files.getReference (i).toString() == path)
                files.remove (i);
    });
}

// The common frame of registerFile() and unregisterFile(): `edit` changes a copy of the file list
// while the lock is held, and the list is then put back and written. Nothing happens before open()
// has succeeded, for a file outside the root, or without the lock.
void TempSessionStore::editFiles (const juce::File& file,
                                  const std::function<void (juce::Array<juce::var>&, const juce::String&)>& edit)
{
    if (! opened)
        return;

    const auto path = manifestPathOf (file);
    if (path.isEmpty())
        return;

    const ScopedManifestLock scoped (lock);
    if (! scoped.entered)
        return;

    auto manifest = readManifest();
    if (manifest.getDynamicObject() == nullptr)
        return;

    auto files = manifestArray (manifest, filesKey);
    edit (files, path);
    setMember (manifest, filesKey, files);
    writeManifest (manifest);
}

void TempSessionStore::refreshLastSeen()
{
    if (! opened)
        return;

    const ScopedManifestLock scoped (lock);
    if (! scoped.entered)
        return;

    auto manifest = readManifest();

    // Another instance started a new session after taking this one for gone: the old
    // folder may already be removed, so there is nothing left to keep alive.
    if (manifest[sessionIdKey].toString() != sessionId)
        return;

    auto instances = manifestArray (manifest, instancesKey);
    const auto now = LibraryFiles::nowMilliseconds();
    bool found = false;

    for (auto& instance : instances)
    {
        if (instance[idKey].toString() == instanceId)
        {
            // The object is shared with the manifest, so the new time lands in it directly.
            if (auto* object = instance.getDynamicObject())
                object->setProperty (lastSeenKey, LibraryFiles::int64ToJson (now));
            found = true;
        }
    }

    // Another opener may have dropped this instance as out of date while a third kept the session
    // going. The session is still the same, so the instance lists itself again.
    if (! found)
        instances.add (makeInstance (instanceId, now));

    setMember (manifest, instancesKey, instances);
    writeManifest (manifest);
}

} // namespace Karvo::Pelorin::Tone3000
