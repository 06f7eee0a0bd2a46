#pragma once

// A tone's fresh record from the service merged with what the controller already held of
// it: the service's fields win, except where it left them empty (the title, the picture on
// disk, the model count) or where only this program knows them (collections, the
// favourite sync, the model list's state). A tone is a favourite when either says so.

#include "service/Tone.h"

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The tone a metadata reply's body describes (its "data" member or the whole
// object); an empty tone for anything else.
Tone toneOfMetadataReply (const juce::String& body, AssetCategory fallbackCategory);

// [any thread] Whether `fresh` can replace the record of tone `toneId`: it names its gear
// and format, and no other tone.
bool isUsableMetadata (const Tone& fresh, std::int64_t toneId);

// [any thread] The merged record; its category follows the fresh gear and format.
Tone mergeToneMetadata (const Tone& existing, const Tone& fresh);

} // namespace Karvo::Pelorin::Tone3000
