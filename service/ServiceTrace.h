#pragma once

// One-line descriptions of requests and replies for diagnosing the service road. They
// are written nowhere unless a test installs a sink; their forms keep query strings,
// tokens and codes out of the text so that a sink can never leak a secret.

#include "service/HttpRequest.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] Hands the line to the installed sink, if any.
void traceServiceLine (const juce::String& line);

// [any thread] Whether a sink is installed, so that a line costly to compose (one that
// parses a reply again) is composed only when someone reads it.
bool hasServiceTraceSink();

// [message thread] Installs a sink for trace lines (an empty function removes it). Tests only.
void setServiceTraceSinkForTesting (std::function<void (const juce::String&)> sink);

// [any thread] The text trimmed, with everything from the first "?" on replaced by "?<redacted>".
juce::String redactUrlForLog (const juce::String& text);

// [any thread] "<none>", or the quoted full path, " exists=yes|no" and " bytes=N" for a file.
juce::String describeFileForLog (const juce::File& file);

// [any thread] "<empty>"; texts over 12 characters as their first 4 + "..." + last 6.
juce::String shortenForLog (const juce::String& text);

// [any thread] Line breaks written as \r and \n; over 800 characters cut to 800 + "...".
juce::String escapeForLog (const juce::String& text);

// [any thread] Method word ("UNKNOWN" for other values) + " " + the redacted address.
juce::String describeRequestForLog (const HttpRequest& request);

} // namespace Karvo::Pelorin::Tone3000
