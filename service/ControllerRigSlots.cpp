// What the rig's slots hold when the controller did not load it: a model or impulse
// response restored with the project, or loaded before the editor opened. The browser
// tree names it, because a state whose tree records nothing for a slot drops that slot's
// loader node when it is restored: an empty record would lose the user's model.

#include "service/Controller.h"

namespace Karvo::Pelorin::Tone3000
{
LoadedAssetSummary Controller::rigSlotSummary (LoadedAssetSlot slot, LoadedAssetSummary summary) const
{
    const bool pedal = slot == LoadedAssetSlot::pedal, amp = slot == LoadedAssetSlot::amp, cab = slot == LoadedAssetSlot::cab;
    if (! (pedal || amp || cab) || summary.displayName.isNotEmpty() || summary.fileName.isNotEmpty())
        return summary;

    auto* model = pedal ? slotAccess.pedalModel : amp ? slotAccess.ampModel : slotAccess.cabModel;
    auto* impulse = pedal ? slotAccess.pedalImpulse : cab ? slotAccess.cabImpulse : nullptr;

    if (model != nullptr && model->hasModel())
    {
        const auto name = model->getCurrentModel().name;
        if (name.isEmpty())
            return summary;
        summary.fileName = name.endsWithIgnoreCase (".nam") ? name : name + ".nam";
        summary.displayName = juce::File::createFileWithoutCheckingPath (summary.fileName).getFileNameWithoutExtension();
    }
    else if (impulse != nullptr && impulse->hasImpulseResponse())
    {
        const auto current = impulse->getCurrentImpulseResponse();
        const auto file = current.path.isNotEmpty() ? juce::File::createFileWithoutCheckingPath (current.path).getFileName() : current.name;
        if (file.isEmpty())
            return summary;
        summary.fileName = file;
        summary.displayName = current.name.isNotEmpty() ? current.name : juce::File::createFileWithoutCheckingPath (file).getFileNameWithoutExtension();
    }
    else
    {
        return summary;
    }

    summary.category = slotCategory (slot);
    summary.hasCategory = true;
    return summary;
}

} // namespace Karvo::Pelorin::Tone3000
