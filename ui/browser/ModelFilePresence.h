#pragma once

// Whether a tone has model files on this machine, as the browser's "SAVED" badge shows it.

#include "service/Model.h"
#include "service/Tone.h"

namespace Karvo::Pelorin::Tone3000
{

// [any thread] A model is present when it is downloaded or loading, or its local file is an
// existing entry that is not a folder.
bool isModelPresent (const Model& model);

// [any thread] True when the tone has saved models; for a favourited tone also when it has
// downloaded models or any model is present; otherwise when a present model belongs to the
// favourites collection. Reads the disk, changes nothing.
bool isModelFilePresent (const Tone& tone, const Model* models, int count);

} // namespace Karvo::Pelorin::Tone3000
