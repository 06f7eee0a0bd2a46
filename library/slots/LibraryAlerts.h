#pragma once

// The alerts of the library's slot loads and downloads. They go through a replaceable
// presenter so that tests (which have no display) can see their exact texts.

#include <juce_core/juce_core.h>

#include <functional>

namespace Karvo::Pelorin::Tone3000::LibraryAlerts
{

using Presenter = std::function<void (const juce::String& title, const juce::String& message)>;

// [message thread] "Impulse Response Not Loaded" with the slot's message, posted as an
// asynchronous warning with one "OK" button; nothing for an empty message.
void showImpulseResponseLoadWarning (const juce::String& message);

// [message thread] "TONE3000 Download Error" with the message, posted likewise.
void showProxyDownloadError (const juce::String& message);

// [message thread] Replaces the alert windows by `presenter`; an empty one brings them back.
void setPresenterForTesting (Presenter presenter);

} // namespace Karvo::Pelorin::Tone3000::LibraryAlerts
