// The standalone application ended as a desktop logout, a system shutdown or a terminal
// ends it: by SIGTERM, SIGHUP or SIGINT. Each must end it as a clean quit does, so that
// JUCE's standalone wrapper writes the plug-in's state into its settings file and the next
// start in the same home has the rig again. The plug-in, whose host owns the signals,
// leaves them alone.
//
// The application runs as its own process with a home of its own (inside the test's) and
// a null ALSA device. Its settings file is seeded with a rig made by hand; the state the
// wrapper writes at a quit is the processor's own, which never reads as the seed's text,
// so the file shows whether the quit wrote it. Start-up is awaited (its audio thread
// runs), not timed; only generous hang guards limit the waits.

#include "HostEnvironment.h"
#include "HostSignals.h"
#include "HostedPlugin.h"
#include "PluginStateBuilder.h"
#include "display/HostDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hosttest
{
namespace
{

constexpr double rate = 48000.0;

juce::PropertiesFile::Options wrapperSettingsOptions()
{
    // As JUCE's standalone wrapper keeps its settings: ~/.config/Pelorin.settings as XML.
    juce::PropertiesFile::Options options;
    options.applicationName = "Pelorin";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    options.millisecondsBeforeSaving = -1;
    return options;
}

class StandaloneQuit : public testing::Test
{
protected:
    void SetUp() override
    {
        home = scratchHome().getChildFile ("standalone home");
        home.deleteRecursively();
        ASSERT_TRUE (home.getChildFile (".config").createDirectory());
        home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    juce::File settings() const { return home.getChildFile (".config/Pelorin.settings"); }

    // The wrapper's "filterState": the plug-in's state in JUCE's binary XML envelope,
    // base64-encoded by JUCE's own encoding.
    juce::String storedState() const
    {
        juce::PropertiesFile file (settings(), wrapperSettingsOptions());
        return file.getValue ("filterState");
    }

    void seed (const juce::ValueTree& pluginState)
    {
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*pluginState.createXml(), data);
        juce::PropertiesFile file (settings(), wrapperSettingsOptions());
        file.setValue ("filterState", data.toBase64Encoding());
        ASSERT_TRUE (file.save());
    }

    static juce::ValueTree decode (const juce::String& stored)
    {
        juce::MemoryBlock data;

        if (! data.fromBase64Encoding (stored))
            return {};

        const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // Starts the application in `home`, with the display of the test and no session bus.
    void start()
    {
        std::vector<std::string> variables { "HOME=" + home.getFullPathName().toStdString(),
                                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.getChildFile ("no-session-bus").getFullPathName().toStdString() };

        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry (*e);

            if (! entry.startsWith ("HOME=") && ! entry.startsWith ("DBUS_SESSION_BUS_ADDRESS=") && ! entry.startsWith ("XDG_"))
                variables.push_back (*e);
        }

        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        std::string app (PELORIN_STANDALONE_APP);
        char* argv[] { app.data(), nullptr };
        ASSERT_EQ (posix_spawn (&pid, app.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    // JUCE's ALSA device runs its own thread while the device plays: then the wrapper has
    // restored the state and the application is as a user finds it.
    bool waitUntilPlaying()
    {
        for (int waited = 0; waited < 600; ++waited)
        {
            for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
                if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE ALSA")
                    return true;

            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                return false;
            }

            juce::Thread::sleep (100);
        }

        return false;
    }

    // Sends `signal` and waits for the end: the exit status, or -1 when it did not end
    // within 30 s, or 128 + the signal that killed it.
    int endWith (int signal)
    {
        kill (pid, signal);

        for (int waited = 0; waited < 300; ++waited)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }

            juce::Thread::sleep (100);
        }

        return -1;
    }

    juce::File home;
    pid_t pid = 0;
};

TEST_F (StandaloneQuit, aStandaloneEndedByASignalKeepsItsRigForTheNextStart)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto rig = makePluginState ({ { "out", -7.0f } }, { delayModel (pedalSlot, rate, 2) });
    const auto hasTheRig = [] (const juce::ValueTree& state)
    {
        return modelNameIn (state, pedalSlot).isNotEmpty() && std::abs (parameterIn (state, "out") + 7.0) < 1.0e-4;
    };

    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
    {
        SCOPED_TRACE (strsignal (signal));
        seed (rig);
        const auto seeded = storedState();
        ASSERT_NO_FATAL_FAILURE (start());
        ASSERT_TRUE (waitUntilPlaying());
        EXPECT_EQ (endWith (signal), 0);
        const auto stored = storedState();
        EXPECT_FALSE (stored == seeded) << "the quit wrote no state";
        EXPECT_TRUE (hasTheRig (decode (stored)));
    }

    // Started again in the same home, it has the rig it wrote, and writes it again.
    ASSERT_NO_FATAL_FAILURE (start());
    ASSERT_TRUE (waitUntilPlaying());
    EXPECT_EQ (endWith (SIGTERM), 0);
    EXPECT_TRUE (hasTheRig (decode (storedState())));
}

TEST (StandaloneQuitInAHost, thePlugInLeavesTheHostsSignalsAlone)
{
    struct sigaction before[3] {}, after[3] {};
    const int signals[] { SIGTERM, SIGHUP, SIGINT };

    for (int i = 0; i < 3; ++i)
        sigaction (signals[i], nullptr, &before[i]);

    auto instance = createInstance (rate, 256);
    ASSERT_NE (instance, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        sigaction (signals[i], nullptr, &after[i]);
        EXPECT_EQ (after[i].sa_handler, before[i].sa_handler) << strsignal (signals[i]);
    }
}

} // namespace
} // namespace hosttest
