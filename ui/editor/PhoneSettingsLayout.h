#pragma once

// The settings page of the phone arrangement as one pure function of its content size and
// the two optional sections: a centred column of at most 560 pixels with the sections
// "Appearance", "Browser", "Audio" (standalone builds only) and "About", each a 28-pixel
// heading over 58-pixel rows. The whole block is centred vertically in a page taller than
// it, and starts 16 pixels from the top of a lower one (which then scrolls).

#include <juce_graphics/juce_graphics.h>

namespace Karvo::Pelorin
{

struct PhoneSettingsLayout
{
    juce::Rectangle<int> appearanceHeader, themeRow, browserHeader, autoLoadRow, modelModeRow, audioHeader, audioSetupRow,
        aboutHeader, versionRow;
    int contentBottom = 0; // the y just below the last row
};

// [any thread] The rows of a settings page `width` x `height`. `withModelMode` adds the
// "Model Mode" row (a loaded model can run smaller), `withAudioSetup` the "Audio" section;
// an absent row is all zero.
PhoneSettingsLayout computePhoneSettingsLayout (int width, int height, bool withModelMode, bool withAudioSetup);

} // namespace Karvo::Pelorin
