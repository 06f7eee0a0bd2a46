#pragma once

// A list reply of the service is one JSON object whose "data" array holds the page's
// records. A reply may hold far more records than its page asked for; parsing all of them
// would cost time and memory in proportion to the reply, on the message thread. The reply's
// text is therefore cut before it is parsed: every array that is a member of the root
// object keeps only its first records, so only those are ever parsed. The cut is a single
// pass over the text that follows strings (with their escapes) and nesting, and leaves
// everything else as it stands. A text the pass cannot follow, and a page still too long
// once cut (a few records of millions of values), is refused: it counts as a body that is
// not JSON, so that no reply the in-memory bound lets through is parsed whole on the
// message thread.

#include "service/HttpResponse.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Karvo::Pelorin::Tone3000
{

// The longest cut text that is parsed: far above a page of the records the service sends
// (a hundred models of a few kilobytes each), small enough that parsing even its costliest
// shape keeps the message thread well under 200 ms.
inline constexpr int maxKeptListReplyBytes = 2 * 1024 * 1024;

// [any thread] The text with every array directly under its root object cut to its first
// `maximumElements` elements (none when it is 0 or less), or nothing when the pass cannot
// follow it: its root is no object, a string or an array is left open, a bracket closes
// what it did not open, anything but white space follows the root object, or the cut text
// is longer than `maxKeptListReplyBytes`.
std::optional<juce::String> keepLeadingListRecords (const juce::String& text, int maximumElements);

// [any thread] The reply's root object, parsed (nesting limited) from the text cut to
// `maximumElements` records; a void var, without parsing, when the cut refuses the text.
juce::var parseListReply (const juce::String& text, int maximumElements);

// [any thread] A successful reply's body cut so (emptied when the cut refuses it); failures
// keep their bodies. The reply callbacks cut on the pool thread, so the message thread
// neither scans nor holds more than the page.
void keepLeadingListRecords (HttpResponse& reply, int maximumElements);

} // namespace Karvo::Pelorin::Tone3000
