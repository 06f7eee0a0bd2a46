#pragma once

// The 52-pixel header of the rig editor's phone arrangement (logo, the preset arrows on
// either side of the preset menu) and the page area under it and its 1-pixel rule, as one
// pure function of the editor's size. A rectangle that does not apply is all zero.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct PhoneHeaderLayout
{
    juce::Rectangle<int> logo, previousArrow, presetMenu, nextArrow, pageArea;
};

// [any thread] The header of an editor `width` x `height`; `hasLogo` when a logo is shown.
PhoneHeaderLayout computePhoneHeaderLayout (int width, int height, bool hasLogo);

} // namespace Karvo::Pelorin
