#pragma once

// What a slot's loaded file is known to be: the service tone it came from and the model
// entry it is. One per slot, held by the Controller and copied freely.

#include "service/Model.h"
#include "service/Tone.h"

namespace Karvo::Pelorin::Tone3000
{

struct LoadedAssetInfo
{
    bool hasTone = false;
    Tone tone;
    bool hasModel = false;
    Model model;

    // [any thread] Whether `model` is the info's model: the same identity, or (with a slot
    // path) the same local file text.
    static bool matchesModel (const Model& model, const LoadedAssetInfo& info, const juce::String& slotPath);

    // [any thread] The service tone whose pack the slot holds: the model's tone id (else
    // the tone's) when both are present, neither is manual and the two ids agree; else 0.
    std::int64_t serviceToneId() const;
};

} // namespace Karvo::Pelorin::Tone3000
