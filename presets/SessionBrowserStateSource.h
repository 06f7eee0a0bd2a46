#pragma once

// The browser state of the preset menu taken from the processor's holder of the saved
// "Tone3000Browser" tree, for an editor without a TONE3000 controller. The processor
// stores the browser node of every state it restores itself, so handing an applied
// state back has nothing left to do.

#include "presets/PresetBrowserStateSource.h"
#include "service/BrowserSessionState.h"

namespace Karvo::Pelorin
{

class SessionBrowserStateSource : public PresetBrowserStateSource
{
public:
    // `session` must outlive this object.
    explicit SessionBrowserStateSource (Tone3000::BrowserSessionState& session) : browserSession (session) {}

    juce::ValueTree createStateTree() override { return browserSession.copyTree(); }
    void restoreFromPluginState (const juce::ValueTree&) override {}

private:
    Tone3000::BrowserSessionState& browserSession;
};

} // namespace Karvo::Pelorin
