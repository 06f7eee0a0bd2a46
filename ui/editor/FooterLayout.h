#pragma once

// The status footer's geometry: where the mode, CPU, optional size switch, service status
// and the captions above the browser and zoom controls go in the footer strip. Shared by
// the painter, the dynamic refresh, the footer click and the placement of the controls.

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct FooterLayout
{
    juce::Rectangle<int> modeArea, cpuArea, sizeSwitchArea, statusArea, browserCaptionArea, zoomCaptionArea;
};

// [message thread] The areas of `footer`; `reserveSizeSwitch` makes room for the size switch
// after the CPU caption. Measures captions in the theme's fonts.
FooterLayout computeFooterLayout (juce::Rectangle<int> footer, bool reserveSizeSwitch);

// [message thread] The 13 x 13 place of the rate-limit icon after the "API STATUS" caption,
// empty when it does not fit.
juce::Rectangle<int> computeRateLimitIconArea (juce::Rectangle<int> statusArea);

// [message thread] The rounded width of a footer caption in the caption font.
int footerCaptionWidth (const juce::String& text);

} // namespace Karvo::Pelorin
