#pragma once

// The one reply a request gets. A failure is a class and, for failures of the client
// itself, an error message; HTTP error statuses arrive with their body and headers.

#include "service/HttpStatusClass.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

struct HttpResponse
{
    int statusCode = 0; // 0 when no status was received
    HttpStatusClass statusClass = HttpStatusClass::unknown;
    juce::String body;             // empty for a download written to a file
    juce::StringPairArray headers; // keys compared ignoring case
    juce::File downloadedFile;     // the written file of a finished download
    juce::String errorMessage;     // the client's own description; empty when a reply was read
};

} // namespace Karvo::Pelorin::Tone3000
