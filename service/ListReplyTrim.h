#pragma once

// A list reply of the service is one JSON object whose "data" array holds the page's
// records. A reply may hold far more records than its page asked for; parsing all of them
// would cost time and memory in proportion to the reply, on the message thread. The reply's
// text is therefore cut before it is parsed: every array that is a member of the root
// object keeps only its first records, so only those are ever parsed. The cut is a single
// pass over the text that follows strings (with their escapes) and nesting, and leaves
// everything else as it stands.

#include "service/HttpResponse.h"

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The text with every array directly under its root object cut to its first
// `maximumElements` elements (none when it is 0 or less). A text whose root is not an
// object, or that the pass cannot follow (a string or an array left open, a bracket
// closed twice), is returned unchanged.
juce::String keepLeadingListRecords (const juce::String& text, int maximumElements);

// [any thread] The reply's root object, parsed (nesting limited) from the text cut to
// `maximumElements` records; a void var, without parsing, when the root is not an object.
juce::var parseListReply (const juce::String& text, int maximumElements);

// [any thread] A successful reply's body cut so; failures keep their bodies. The reply
// callbacks cut on the pool thread, so the message thread neither scans nor holds more
// than the page.
void keepLeadingListRecords (HttpResponse& reply, int maximumElements);

} // namespace Karvo::Pelorin::Tone3000
