// A saved plug-in state as a host project or a preset brings it: the bounded reader of the
// host's binary block, then the readers that take their parts of the tree before any
// asset loads (the preset filter of the loader nodes, the browser's tree, the preset
// session record).

#include "FuzzTarget.h"

#include "plugin/StateXmlReader.h"
#include "presets/PelorinPresetSessionState.h"
#include "presets/PresetStateFilter.h"
#include "service/BrowserSessionState.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto state = Karvo::Pelorin::StateXmlReader::readBinaryState (data, static_cast<int> (size));

    if (! state.isValid())
        return 0;

    Karvo::Pelorin::filterPresetLoaderNodes (state);

    Karvo::Pelorin::Tone3000::BrowserSessionState browser;
    browser.restoreFrom (state);
    juce::ValueTree written ("PluginState");
    browser.appendTo (written);

    Karvo::Pelorin::PelorinPresetSessionState session;
    session.readFromState (state);
    session.writeToState (written);
    return 0;
}
