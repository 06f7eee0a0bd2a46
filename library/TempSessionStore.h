#pragma once

// The temporary download session that all plug-in instances of all host processes share.
//
// One manifest in the temp root ("manifest.json") names the current session and the
// instances that use it; the session is the folder "sessions"/<id> with a "downloads"
// folder, and it is the library's temporary collection. An instance that opens while the
// manifest lists an instance seen within the last two minutes joins that session;
// otherwise it starts a new one and removes the old session's folder. The last instance
// to leave removes the folder. Every read-modify-write of the manifest runs under one
// inter-process lock named after the temp root.
//
// An opened store refreshes its own "lastSeenMilliseconds" every 30 seconds (heartbeat),
// so an instance that has run for longer than two minutes is never taken for gone by a
// newer one, which would otherwise delete the folder still in use. An instance that stalled
// longer than that finds its session retired all the same; it removes that session's
// folder when it leaves, since no instance lists the session any more.
//
// The manifest is outside input: its session id is used only when it is exactly 32
// hexadecimal digits, and folders are removed only when they lie inside the temp root.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Karvo::Pelorin::Tone3000
{

class TempSessionStore
{
public:
    // An entry older than this (milliseconds) belongs to an instance that is gone.
    static constexpr std::int64_t staleAfterMilliseconds = 120000;
    // How often an opened store refreshes its entry; well inside the stale limit.
    static constexpr int heartbeatMilliseconds = 30000;

    // [message thread] Takes over the temp root and opens (creates or joins) the session.
    explicit TempSessionStore (juce::File tempRoot);

    // [message thread] Leaves the session; the last instance removes its folder.
    ~TempSessionStore();

    TempSessionStore (const TempSessionStore&) = delete;
    TempSessionStore& operator= (const TempSessionStore&) = delete;

    // [message thread] root / "sessions" / session id; nothing is created.
    juce::File sessionDirectory() const;
    // [message thread] root / "sessions" / session id / "downloads"; the caller creates it.
    juce::File downloadsDirectory() const;

    // [message thread] Lists a file inside the temp root in the manifest's "files".
    void registerFile (const juce::File& file);

    // [message thread] Removes every "files" entry naming `file` (inside the temp root).
    void unregisterFile (const juce::File& file);

    // [message thread] Sets this instance's last-seen time to now (the heartbeat's work);
    // re-lists the instance when another one dropped it while the session is still ours.
    void refreshLastSeen();

    const juce::File& getRoot() const noexcept { return root; }
    const juce::String& getSessionId() const noexcept { return sessionId; }
    const juce::String& getInstanceId() const noexcept { return instanceId; }
    bool isOpened() const noexcept { return opened; }
    juce::InterProcessLock& getLock() noexcept { return lock; }

    // (inter-process lock held) The manifest's operations.
    juce::var readManifest() const;
    static juce::var defaultManifest();
    static juce::Array<juce::var> manifestArray (const juce::var& manifest, const juce::Identifier& name);
    void writeManifest (const juce::var& manifest) const;

    // [any thread] A new id: 32 lower-case hexadecimal digits of a random uuid.
    static juce::String newId();

private:
    void open();
    void release();
    // The path of `file` relative to the root with '/' separators; empty when it is not inside.
    juce::String manifestPathOf (const juce::File& file) const;
    // Changes the manifest's "files" for a file inside the root, under the inter-process
    // lock.
    void editFiles (const juce::File& file, const std::function<void (juce::Array<juce::var>&, const juce::String&)>& edit);
    // Renames a folder inside the root to a ".deleting-" name and removes it in the background.
    void retireFolder (const juce::File& folder) const;

    class Heartbeat;

    juce::File root;
    juce::String sessionId;
    juce::String instanceId;
    juce::InterProcessLock lock;
    bool opened = false;
    std::unique_ptr<Heartbeat> heartbeat;
};

} // namespace Karvo::Pelorin::Tone3000
