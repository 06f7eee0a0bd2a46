#pragma once

// Folders that stand for a user's home in tests.
//
// The product keeps its data below the user's application-data and documents folders,
// which JUCE finds through HOME, and it refuses a library inside the temporary locations
// (the temporary folder, "/tmp", "/private/tmp"). So a test's home must lie outside all of
// them, wherever the checkout and the build folder are (both may be under /tmp). Homes are
// made below ".pelorin-test-homes" in the real user's home (HOME as the process found it,
// else the password file's home), else below /var/tmp, whichever first lies outside the
// temporary locations and takes a folder; the parent goes again with its last home, and a
// home whose process was killed goes when the next is made.
//
// The library's two shared files (the recent models and the temporary-download manifest)
// are guarded by JUCE inter-process locks whose files lie in the system's shared folder
// (/var/tmp, else /tmp), named after the shared file's path. Every home has paths of its
// own, so removing a home removes those two lock files too, or each test process would
// leave two behind.

#include <string>
#include <vector>

namespace testfolders
{

// Makes a fresh, empty folder to stand for a home of the process `owner` (0: this one),
// and removes the homes left behind by processes that no longer run. Returns its path, or
// an empty text with `whyNot` saying why no parent could take one.
std::string createPrivateHome (std::string& whyNot, long owner);

// Removes a home made by createPrivateHome, the lock files of the library's shared files
// below it and, when no other home is left in it, the parent.
void removePrivateHome (const std::string& home);

// Whether `path` (as given, and with its links resolved) is or lies inside one of the
// temporary locations the library refuses, as the process found them.
bool isInsideTemporaryLocation (const std::string& path);

// The lock files JUCE makes for the library's shared files when HOME is `home`: those of
// the recent-models file and of the temporary-download root, in the order named.
std::vector<std::string> libraryLockFiles (const std::string& home);

// A private home for its lifetime: HOME points at it, the XDG folder variables that would
// lead GLib back into the user's own folders are unset, and the session bus is one that
// does not exist (no test reaches the user's keyring or starts a bus of its own). The
// previous values come back, and the home goes, when it ends.
class ScopedPrivateHome
{
public:
    ScopedPrivateHome();
    ~ScopedPrivateHome();

    ScopedPrivateHome (const ScopedPrivateHome&) = delete;
    ScopedPrivateHome& operator= (const ScopedPrivateHome&) = delete;

    // Empty when no home could be made; whyNot() then says why.
    const std::string& path() const noexcept { return home; }
    const std::string& whyNot() const noexcept { return failure; }

private:
    struct SavedVariable
    {
        std::string name;
        bool wasSet = false;
        std::string value;
    };

    void setVariable (const std::string& name, const char* value);

    std::string home, failure;
    std::vector<SavedVariable> saved;
};

} // namespace testfolders
