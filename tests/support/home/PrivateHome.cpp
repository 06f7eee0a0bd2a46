#include "PrivateHome.h"

#include "../tempdir/SystemTemporaryFolder.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testfolders
{
namespace
{

namespace fs = std::filesystem;

// The path without ".", ".." or a trailing separator, and the same with its links resolved.
std::vector<std::string> formsOf (const std::string& path)
{
    auto plain = fs::path (path).lexically_normal();
    if (! plain.has_filename() && plain.has_parent_path() && plain != plain.root_path())
        plain = plain.parent_path();

    std::error_code error;
    auto resolved = fs::weakly_canonical (plain, error);
    if (error)
        resolved = plain;

    return { plain.string(), resolved.string() };
}

bool isWithin (const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// HOME as the process found it: a home made later in the process changes HOME.
const std::string& startingHome()
{
    static const std::string home = []
    {
        const char* value = std::getenv ("HOME");
        return std::string (value != nullptr ? value : "");
    }();
    return home;
}

std::vector<std::string> parentCandidates()
{
    std::vector<std::string> parents;

    if (! startingHome().empty())
        parents.push_back (startingHome() + "/.pelorin-test-homes");

    if (const auto* entry = getpwuid (getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0')
        parents.push_back (std::string (entry->pw_dir) + "/.pelorin-test-homes");

    // Shared by every user of the machine, so named for this one.
    parents.push_back ("/var/tmp/pelorin-test-homes-" + std::to_string (getuid()));
    return parents;
}

// juce::String::hashCode64 of UTF-8 text: 101 * hash + code point, with the code points
// read as JUCE's UTF-8 reader reads them.
std::uint64_t juceHashCode64 (const std::string& text)
{
    std::uint64_t hash = 0;

    for (std::size_t i = 0; i < text.size();)
    {
        std::uint32_t codePoint = (unsigned char) text[i++];

        if ((codePoint & 0x80u) != 0)
        {
            std::uint32_t bit = 0x40u;
            int following = 0;
            while ((codePoint & bit) != 0 && bit > 0x8u)
            {
                ++following;
                bit >>= 1;
            }

            codePoint &= bit - 1;
            for (; following > 0 && i < text.size(); --following)
            {
                const auto next = (unsigned char) text[i];
                if ((next & 0xC0u) != 0x80u)
                    break;
                ++i;
                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }
        }

        hash = 101u * hash + codePoint;
    }

    return hash;
}

std::string lockFileFor (const std::string& prefix, const std::string& sharedPath)
{
    char hex[17];
    std::snprintf (hex, sizeof (hex), "%llx", (unsigned long long) juceHashCode64 (sharedPath));

    std::error_code error;
    const std::string folder = fs::is_directory ("/var/tmp", error) ? "/var/tmp" : "/tmp";
    return folder + "/" + prefix + hex;
}

// The owner's process id of a home's name ("home-<pid>-XXXXXX"), or 0 for another name.
long ownerOf (const std::string& name)
{
    if (name.rfind ("home-", 0) != 0)
        return 0;

    const auto dash = name.find ('-', 5);
    if (dash == std::string::npos || dash == 5 || name.size() != dash + 7)
        return 0;

    long owner = 0;
    for (auto i = (std::size_t) 5; i < dash; ++i)
    {
        if (name[i] < '0' || name[i] > '9' || owner > 100'000'000)
            return 0;
        owner = owner * 10 + (name[i] - '0');
    }
    return owner;
}

// Only a folder made by createPrivateHome: a wrong argument must never remove anything else.
bool isPrivateHome (const fs::path& home)
{
    const auto parent = home.parent_path().filename().string();
    return ownerOf (home.filename().string()) > 0
        && (parent == ".pelorin-test-homes" || parent.rfind ("pelorin-test-homes-", 0) == 0);
}

// A test process that was killed or crashed (a time-out, a sanitizer's abort) leaves its
// home behind: homes whose owner no longer runs go when the next one is made.
void removeAbandonedHomes (const std::string& parent)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator (parent, error))
    {
        const auto owner = ownerOf (entry.path().filename().string());
        if (owner > 0 && kill ((pid_t) owner, 0) != 0 && errno == ESRCH)
            removePrivateHome (entry.path().string());
    }
}

} // namespace

bool isInsideTemporaryLocation (const std::string& path)
{
    for (const auto& temporary : { systemTemporaryFolder(), std::string ("/tmp"), std::string ("/private/tmp") })
        for (const auto& folder : formsOf (temporary))
            for (const auto& form : formsOf (path))
                if (isWithin (form, folder))
                    return true;

    return false;
}

std::string createPrivateHome (std::string& whyNot, long owner)
{
    if (owner <= 0)
        owner = (long) getpid();

    whyNot.clear();

    for (const auto& parent : parentCandidates())
    {
        if (isInsideTemporaryLocation (parent))
        {
            whyNot += parent + " lies in a temporary location; ";
            continue;
        }

        // Another process may remove the parent with its last home between the two steps.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            std::error_code error;
            fs::create_directories (parent, error);

            removeAbandonedHomes (parent);

            std::string pattern = formsOf (parent)[0] + "/home-" + std::to_string (owner) + "-XXXXXX";
            if (mkdtemp (pattern.data()) == nullptr)
                continue;

            if (isInsideTemporaryLocation (pattern)) // a link into one
            {
                fs::remove (pattern, error);
                break;
            }

            return pattern;
        }

        whyNot += "no folder could be made in " + parent + "; ";
    }

    return {};
}

void removePrivateHome (const std::string& home)
{
    if (! isPrivateHome (fs::path (formsOf (home)[0])))
        return;

    std::error_code error;

    for (const auto& lockFile : libraryLockFiles (home))
        fs::remove (lockFile, error);

    fs::remove_all (home, error);
    fs::remove (fs::path (home).parent_path(), error); // fails while other homes are in it
}

std::vector<std::string> libraryLockFiles (const std::string& home)
{
    const auto productFolder = formsOf (home)[0] + "/.config/Korvel/Pelorin";
    return { lockFileFor ("Pelorin-Tone3000-Recent-", productFolder + "/Tone3000/recent-models.json"),
             lockFileFor ("Pelorin-Tone3000-Temp-", productFolder + "/temp") };
}

ScopedPrivateHome::ScopedPrivateHome()
{
    home = createPrivateHome (failure, 0);
    if (home.empty())
        return;

    setVariable ("HOME", home.c_str());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        setVariable (name, nullptr);
    setVariable ("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/no-session-bus").c_str());
}

ScopedPrivateHome::~ScopedPrivateHome()
{
    for (auto variable = saved.rbegin(); variable != saved.rend(); ++variable)
    {
        if (variable->wasSet)
            setenv (variable->name.c_str(), variable->value.c_str(), 1);
        else
            unsetenv (variable->name.c_str());
    }

    if (! home.empty())
        removePrivateHome (home);
}

void ScopedPrivateHome::setVariable (const std::string& name, const char* value)
{
    const char* previous = std::getenv (name.c_str());
    saved.push_back ({ name, previous != nullptr, previous != nullptr ? previous : "" });

    if (value != nullptr)
        setenv (name.c_str(), value, 1);
    else
        unsetenv (name.c_str());
}

} // namespace testfolders
