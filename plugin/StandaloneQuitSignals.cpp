#include "StandaloneQuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Karvo::Pelorin::StandaloneQuitSignals
{
namespace
{

constexpr int quitSignals[] { SIGTERM, SIGHUP, SIGINT };

// Shared with the handler, which may touch nothing else.
std::atomic<int> signalsReceived { 0 };
std::atomic<int> wakeDescriptor { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler's state must be lock-free");

void setDisposition (int signal, void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    sigaction (signal, &action, nullptr);
}

extern "C" void recordQuitSignal (int signal)
{
    if (signalsReceived.fetch_add (1) > 0)
    {
        // The signal stays blocked while its handler runs: raised now, it takes its default
        // action as soon as the handler returns.
        setDisposition (signal, SIG_DFL);
        raise (signal);
        return;
    }

    const int savedErrno = errno;

    if (const int descriptor = wakeDescriptor.load(); descriptor >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = write (descriptor, &byte, 1);
    }

    errno = savedErrno;
}

// The pipe and the message thread's side. JUCE deletes it at its shutdown, after the
// application has written its state; then the signals take their default actions again.
class QuitOnSignal : public juce::DeletedAtShutdown
{
public:
    QuitOnSignal()
    {
        if (pipe2 (descriptors, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            descriptors[0] = descriptors[1] = -1;
            return;
        }

        juce::LinuxEventLoop::registerFdCallback (descriptors[0], [this] (int) { takeSignal(); });
        wakeDescriptor = descriptors[1];

        for (const int signal : quitSignals)
            setDisposition (signal, recordQuitSignal);
    }

    ~QuitOnSignal() override
    {
        for (const int signal : quitSignals)
            setDisposition (signal, SIG_DFL);

        wakeDescriptor = -1;

        if (descriptors[0] >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (descriptors[0]);
            close (descriptors[0]);
            close (descriptors[1]);
        }
    }

private:
    // [message thread]
    void takeSignal()
    {
        char bytes[16];

        while (read (descriptors[0], bytes, sizeof (bytes)) > 0)
        {
        }

        if (quitRequested || signalsReceived.load() == 0)
            return;

        // As the window's close button: the wrapper writes the state, then the application quits.
        quitRequested = true;

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
        else
            juce::JUCEApplicationBase::quit();
    }

    int descriptors[2] { -1, -1 };
    bool quitRequested = false;
};

} // namespace

void installInStandalone()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // Once per process: the wrapper makes a new processor when the user resets the state.
    static bool installed = false;

    if (installed)
        return;

    installed = true;
    new QuitOnSignal();
}

} // namespace Karvo::Pelorin::StandaloneQuitSignals
