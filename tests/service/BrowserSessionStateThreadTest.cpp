// The holder is written by the controller on the message thread while the host saves
// the plug-in state on a thread of its own. Meant for the ThreadSanitizer build too.

#include "service/BrowserSessionState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Karvo::Pelorin::Tone3000::BrowserSessionState;

// Tree n carries n in its search text and n bytes of artwork, so a reader can tell a
// whole tree from a mix of two.
juce::ValueTree browserTree (int n)
{
    juce::MemoryBlock artwork ((size_t) n + 1, true);
    juce::ValueTree t ("Tone3000Browser");
    t.setProperty ("searchText", juce::String (n), nullptr);
    t.setProperty ("currentNamToneId", juce::String (n), nullptr);
    t.setProperty ("currentIrArtworkImageData", artwork, nullptr);
    t.setProperty ("dropped", n, nullptr);
    return t;
}

bool isWholeTree (const juce::ValueTree& t)
{
    if (! t.isValid())
        return true; // nothing held yet

    const int n = t["searchText"].toString().getIntValue();
    const auto* artwork = t["currentIrArtworkImageData"].getBinaryData();
    return t.getNumProperties() == 3 && t["currentNamToneId"].toString().getIntValue() == n && artwork != nullptr
           && artwork->getSize() == (size_t) n + 1;
}

TEST (BrowserSessionStateThreads, storeAppendRestoreAndCopyRunConcurrently)
{
    BrowserSessionState holder;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    constexpr int rounds = 4000;

    std::thread storer ([&] {
        for (int n = 0; n < rounds; ++n)
            holder.store (browserTree (n % 97));
        stop = true;
    });

    std::thread restorer ([&] {
        for (int n = 0; ! stop; ++n)
        {
            juce::ValueTree state ("PluginState");
            state.appendChild (browserTree (n % 89), nullptr);
            holder.restoreFrom (state);
        }
    });

    std::thread hostSaver ([&] {
        while (! stop)
        {
            juce::ValueTree state ("PluginState");
            holder.appendTo (state);
            if (state.getNumChildren() > 1 || ! isWholeTree (state.getChild (0)))
                ++torn;

            // The appended copy is the caller's to change.
            if (state.getNumChildren() == 1)
                state.getChild (0).setProperty ("searchText", "mine", nullptr);
        }
    });

    std::thread controllerStart ([&] {
        while (! stop)
        {
            auto copy = holder.copyTree();
            if (! isWholeTree (copy))
                ++torn;
            if (copy.isValid())
                copy.removeAllProperties (nullptr);
        }
    });

    for (auto* t : { &storer, &restorer, &hostSaver, &controllerStart })
        t->join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_TRUE (isWholeTree (holder.copyTree()));
    EXPECT_TRUE (holder.copyTree().isValid());
}

} // namespace
