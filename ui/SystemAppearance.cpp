#include "SystemAppearance.h"

#include "loader/Utf8Validation.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Karvo::Pelorin::SystemAppearance
{
namespace
{

Provider& providerOverride()
{
    static Provider provider;
    return provider;
}

// The whole read, from starting the tool to its last byte, takes at most this long; the
// value it prints ("'prefer-dark'") is far shorter than the output bound.
constexpr double readTimeLimitMs = 2000.0;
constexpr size_t maximumOutputBytes = 256;

// Runs the tool in a process group of its own with its output on a pipe, reads until it
// has ended and nothing more is waiting (a process it left behind may keep the pipe open),
// and gives up at the deadline, killing the group. Empty when the tool could not start,
// did not end in time, failed or printed too much.
std::string runBounded (const char* const* arguments)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + readTimeLimitMs;
    int pipeEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_init (&attributes);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup (&attributes, 0);

    pid_t child = 0;
    const int started = ::posix_spawnp (&child, arguments[0], &actions, &attributes, const_cast<char* const*> (arguments), environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);
    ::close (pipeEnds[1]);
    const int output = pipeEnds[0];

    if (started != 0)
    {
        ::close (output);
        return {};
    }

    std::string text;
    bool exited = false, endOfOutput = false, tooLong = false;
    int status = 0;

    for (;;)
    {
        if (! exited && ::waitpid (child, &status, WNOHANG) == child)
            exited = true;

        if (exited && endOfOutput)
            break;

        const int remaining = (int) std::ceil (deadline - juce::Time::getMillisecondCounterHiRes());

        if (remaining <= 0)
            break;

        if (endOfOutput)
        {
            juce::Thread::sleep (juce::jmin (remaining, 10));
            continue;
        }

        // Short slices while the tool runs, so that its end is seen; none once it ended.
        pollfd waiting { output, POLLIN, 0 };
        const int ready = ::poll (&waiting, 1, exited ? 0 : juce::jmin (remaining, 10));

        if (ready < 0 && errno != EINTR)
            break;

        if (ready == 0 && exited)
            break;

        if (ready <= 0)
            continue;

        char buffer[128];
        const auto count = ::read (output, buffer, sizeof (buffer));

        if (count > 0)
        {
            text.append (buffer, (size_t) count);

            if (text.size() > maximumOutputBytes)
            {
                tooLong = true;
                break;
            }
        }
        else if (count == 0 || (errno != EINTR && errno != EAGAIN))
        {
            endOfOutput = true;
        }
    }

    ::close (output);

    if (! exited)
    {
        ::kill (-child, SIGKILL);
        ::waitpid (child, &status, 0);
        return {};
    }

    if (tooLong || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return {};

    return text;
}

} // namespace

bool isDarkColourScheme (const std::string& toolOutput)
{
    // JUCE's walk over a text that is not UTF-8 reads past its end.
    if (! isValidUtf8 (toolOutput.data(), toolOutput.size()))
        return false;

    return juce::String::fromUTF8 (toolOutput.data(), (int) toolOutput.size()).trim().unquoted() == "prefer-dark";
}

bool readDesktopColourScheme()
{
    // A fixed command line with no outside input: the tool prints the value quoted, for
    // example 'prefer-dark'.
    const char* const arguments[] = { "gsettings", "get", "org.gnome.desktop.interface", "color-scheme", nullptr };
    return isDarkColourScheme (runBounded (arguments));
}

bool isDarkModeActive()
{
    if (const auto& provider = providerOverride())
        return provider();
    return readDesktopColourScheme();
}

void setProviderForTesting (Provider provider)
{
    providerOverride() = std::move (provider);
}

} // namespace Karvo::Pelorin::SystemAppearance
