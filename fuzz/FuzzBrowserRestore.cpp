// The browser's part of a saved state, as a host project or a preset brings it to an open
// editor: the "Tone3000Browser" tree restored into a TONE3000 controller (view words, the
// slots' files, artwork, tone and model records, local packs), then what the controller
// publishes and saves back. The input is a plug-in state, in the host's binary block or as
// XML text; a tree of another type is taken as the browser tree itself.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"

#include "plugin/StateXmlReader.h"
#include "service/BrowserSessionState.h"
#include "service/Controller.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    namespace tone3000 = Karvo::Pelorin::Tone3000;
    using Karvo::Pelorin::StateXmlReader;

    fuzzenv::initialise();
    static tone3000::BrowserSessionState session;
    static tone3000::Controller controller ({}, &session);

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto state = StateXmlReader::readBinaryState (data, static_cast<int> (size));

    if (! state.isValid())
        state = StateXmlReader::readXmlText (reinterpret_cast<const char*> (data), size);

    if (! state.isValid())
        return 0;

    if (state.hasType ("PluginState"))
        controller.restoreFromPluginState (state);
    else
        controller.restoreBrowserState (state);

    for (auto slot : { tone3000::LoadedAssetSlot::pedal, tone3000::LoadedAssetSlot::amp, tone3000::LoadedAssetSlot::cab })
        controller.getLoadedModelPackSelection (slot);

    controller.getLoadedAssetSelections();
    controller.createStateTree().createXml();
    fuzzenv::dispatchPendingMessages();
    return 0;
}
