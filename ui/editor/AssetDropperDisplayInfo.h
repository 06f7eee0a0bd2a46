#pragma once

// What a slot tile shows for the asset in its slot: a title, a detail line and the accent
// kind (0 none, else the asset category's index plus 1).

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin
{

struct AssetDropperDisplayInfo
{
    juce::String title;
    juce::String detail;
    int accentKind = 0;
};

} // namespace Karvo::Pelorin
