#pragma once

// The alert that tells the user an asset change could not be loaded and the previous
// sound plays on. It goes through a replaceable presenter so that tests (which have no
// display) can see its exact texts.

#include <juce_core/juce_core.h>

#include <functional>

namespace Karvo::Pelorin::SoundLoadFailedAlert
{

using Presenter = std::function<void (const juce::String& title, const juce::String& message)>;

// "Sound Load Failed"
juce::String title();

// "Couldn’t load the requested sound. The previous sound is still playing."
juce::String message();

// Shows the alert: an asynchronous warning box with the default button, or the presenter
// when one is installed. [message thread]
void show();

// Replaces the alert window by `presenter`; an empty one brings the window back. [message thread]
void setPresenterForTesting (Presenter presenter);

} // namespace Karvo::Pelorin::SoundLoadFailedAlert
