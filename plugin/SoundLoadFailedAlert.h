#pragma once

// The alert that tells the user an asset change could not be loaded and the previous
// sound plays on. It goes through a replaceable presenter so that tests (which have no
// display) can see its exact texts.
//
// A host may run the plug-in with no display at all (rendering without a screen): JUCE's
// alert window then crashes the host looking for a monitor. The alert is shown only where
// a display exists; the processor keeps one that could not be shown for its window.

#include <juce_core/juce_core.h>

#include <functional>

namespace Karvo::Pelorin::SoundLoadFailedAlert
{

using Presenter = std::function<void (const juce::String& title, const juce::String& message)>;

// "Sound Load Failed"
juce::String title();

// "Couldn’t load the requested sound. The previous sound is still playing."
juce::String message();

// Shows the alert where a display exists: an asynchronous warning box with the default
// button, or the presenter when one is installed. False when there is no display and
// nothing was shown. [message thread]
bool showWhereDisplayed();

// Replaces the alert window by `presenter`; an empty one brings the window back. [message thread]
void setPresenterForTesting (Presenter presenter);

// Replaces the question whether a display exists; an empty one asks JUCE's desktop again
// (with a presenter installed and no question, a display counts as present). [message thread]
void setDisplayQueryForTesting (std::function<bool()> query);

} // namespace Karvo::Pelorin::SoundLoadFailedAlert
