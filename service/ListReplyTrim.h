#pragma once

// A list reply of the service is one JSON object whose "data" array holds the page's
// records. A reply may hold far more records than its page asked for; parsing all of them
// would cost time and memory in proportion to the reply, on the message thread. The reply's
// text is therefore cut before it is parsed: every array that is a member of the root
// object keeps only its first records, so only those are ever parsed. The cut is a single
// pass over the text that follows strings (with their escapes) and nesting, and leaves
// everything else as it stands.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The text with every array directly under its root object cut to its first
// `maximumElements` elements (none when it is 0 or less). A text whose root is not an
// object holds no page and gives the empty text; a text the pass cannot follow (a string
// or an array left open, a bracket closed twice) is returned unchanged for the parser to
// refuse.
juce::String keepLeadingListRecords (const juce::String& text, int maximumElements);

} // namespace Karvo::Pelorin::Tone3000
