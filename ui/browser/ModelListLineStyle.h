#pragma once

// How one model line is drawn: by the browser's tone rows (34-px lines) and by the rig
// editor's loaded-pack selector (36-px lines), which share paintModelList.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Karvo::Pelorin::ToneBrowser
{

struct ModelListLineStyle
{
    bool hovered = false;             // the line background is highlighted
    bool showRemoveButton = false;    // offered for downloaded models only
    bool removeButtonHovered = false;
    bool drawBackground = true;
    juce::Drawable* removeIcon = nullptr;      // not owned
    juce::Drawable* removeIconHover = nullptr; // not owned, may be null
    int minimumColumnsWidth = 118;
    int insetX = 9;
    int insetY = 5;
    float nameFontHeight = 12.5f;
    float badgeFontHeight = 10.0f;
    float sizeChipFontHeight = 10.0f;
};

} // namespace Karvo::Pelorin::ToneBrowser
