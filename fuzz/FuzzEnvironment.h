#pragma once

// What the targets that build the plug-in's own objects (a processor, a controller, the
// library's stores) share. The thread that runs the target is JUCE's message thread, as a
// host's is for a restore. The service's addresses point at a loopback port nothing
// listens on, so that no request a fuzzed input leads to leaves the machine. The program
// data lives in a home folder of the process's own outside the temporary folders
// (tests/support/home/PrivateHome.h, linked into these targets), which goes at exit.

#include "library/StoragePaths.h"
#include "service/ServiceEndpoints.h"

#include <juce_events/juce_events.h>

namespace fuzzenv
{

// [message thread] Brings JUCE up once, on the first call; it goes down after the objects
// the targets keep in function statics made later, which are destroyed first.
inline void initialise()
{
    // JUCE keeps its DeletedAtShutdown objects in a list that is itself a function static,
    // made when the first such object is. Made before the initialiser here, it outlives the
    // initialiser's shutdown at exit, which empties it.
    static const bool listMade = [] {
        struct First : juce::DeletedAtShutdown
        {
        };
        delete new First();
        return true;
    }();
    (void) listMade;
    static const juce::ScopedJuceInitialiser_GUI juce;
    static const bool addressed = [] {
        Karvo::Pelorin::Tone3000::setServiceAddressesForTesting ("http://127.0.0.1:9/api/v1", "http://127.0.0.1:9",
                                                                 "http://127.0.0.1:9");
        return true;
    }();
    (void) addressed;
}

// [message thread] Dispatches what one input posted (asynchronous updates, publications), so
// that messages do not pile up over a campaign's millions of inputs.
inline void dispatchPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

// [message thread] A folder of the private home, emptied.
inline juce::File freshFolder (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fuzz").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// [message thread] The product's own shared files below the private home, emptied. The
// stores guard the recent-models file and the temporary-download root with lock files in
// the system's shared folder, named after their paths; the home takes the lock files of
// these two paths with it at exit, so the targets use them rather than paths of their own.
inline juce::File freshTempRoot()
{
    const auto root = Karvo::Pelorin::Tone3000::StoragePaths::tempRootDirectory();
    root.deleteRecursively();
    root.createDirectory();
    return root;
}

inline juce::File freshRecentModelsFile()
{
    const auto file = Karvo::Pelorin::Tone3000::StoragePaths::recentModelsFile();
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    return file;
}

} // namespace fuzzenv
