#pragma once

// What a tone row is built from and refreshed with: a copy of the tone and its models, the
// presentation flags, and the row's actions (any may be empty).

#include "service/Model.h"
#include "service/Tone.h"

#include <functional>

namespace Karvo::Pelorin::ToneBrowser
{

struct RowData
{
    Tone3000::Tone tone;
    bool isGrid = false;
    bool isOverlayCard = false;
    bool isSignedIn = false;
    juce::Array<Tone3000::Model> models;
    std::function<void()> onActivate;
    std::function<void()> onToggleModels;
    std::function<void()> onCloseOverlay;
    std::function<void (bool)> onFavoriteChanged;
    std::function<void (const Tone3000::Model&)> onModelChosen;
    std::function<void (const Tone3000::Model&)> onModelRemoveRequested;
};

} // namespace Karvo::Pelorin::ToneBrowser
