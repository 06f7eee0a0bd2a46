// A preset file as another user shares it, down the preset bar's road when it is opened:
// read (XML tried first, in UTF-8, UTF-8 with a byte-order mark and UTF-16 of either byte
// order, then one binary value-tree stream), its parameter layout completed, handed to the
// product's menu as a binary stream, merged with the browser's view and restored into a
// prepared processor. An XML preset is rewritten in the binary form afterwards, as a
// loaded XML preset is.
//
// A loaded preset becomes the plug-in's state, which the host saves as XML: whatever the
// preset held (names and texts of any bytes among it), the state saved next must read back,
// or the user's project would no longer restore. A state that does not ends the run.

#include "FuzzTarget.h"
#include "InputFile.h"
#include "PreparedProcessor.h"

#include "plugin/StateXmlReader.h"
#include "presets/PelorinPresetMenu.h"
#include "presets/PresetFileFormat.h"
#include "presets/SessionBrowserStateSource.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzenv::preparedProcessor();
    static Karvo::Pelorin::SessionBrowserStateSource browser (processor.getBrowserSessionState());
    static Karvo::Pelorin::PelorinPresetMenu menu (processor, browser, processor.getPresetSessionState());
    static const auto file = fuzzenv::freshFolder ("presets").getChildFile ("Shared" + BrixPresetMenu::PresetFileFormat::getPresetFileExtension());

    fuzzinput::writeFile (file, data, size);
    BrixPresetMenu::PresetFileFormat::isTrustedPresetFile (file, BrixPresetMenu::PresetFileFormat::getPresetFileExtension());
    menu.processLoadCurrentStateFromPreset (file, true, {});
    fuzzenv::dispatchPendingMessages();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (! Karvo::Pelorin::StateXmlReader::readBinaryState (saved.getData(), static_cast<int> (saved.getSize())).isValid())
    {
        std::fputs ("the state saved after this preset does not read back\n", stderr);
        std::abort();
    }

    return 0;
}
