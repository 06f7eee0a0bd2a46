#pragma once

// The kind of file a service format word names.

#include <juce_core/juce_core.h>

namespace Karvo::Pelorin::Tone3000
{

enum class AssetKind
{
    unknown = 0,
    nam = 1, // a NAM model
    ir = 2   // an impulse response
};

// [any thread] "nam" or "ir" after trimming and lower-casing; anything else is unknown.
AssetKind assetKindFromText (const juce::String& format);

} // namespace Karvo::Pelorin::Tone3000
