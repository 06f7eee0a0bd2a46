#pragma once

// The request that downloads one model file: a GET of the model's address when it is an
// https address (an empty address otherwise, which fails through the reply path), into
// the given temporary file, with a 60 s time-out and at most 3 redirects, and no longer
// than its loader reads (an impulse response's bound for "ir", a model text's otherwise).
// It has no deadline as a whole: the stall rule and the bound end a body that never ends.

#include "service/HttpRequest.h"
#include "service/Model.h"

namespace Karvo::Pelorin::Tone3000
{

inline constexpr int modelDownloadTimeoutMilliseconds = 60000;

// [any thread] The download request of `model` into `file`, without progress callback.
HttpRequest makeModelDownloadRequest (const Model& model, const juce::File& file);

} // namespace Karvo::Pelorin::Tone3000
