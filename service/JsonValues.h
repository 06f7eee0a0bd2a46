#pragma once

// Conversions of JSON values from the service. juce::var converts a number held as a
// double to an integer with a plain cast, which is undefined behaviour for values out of
// range (1e300, NaN): a hostile or broken reply could crash the plug-in that way. These
// read integers through a clamp instead; all other conversions are juce::var's own.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Karvo::Pelorin::Tone3000
{

// [any thread] The member `key` of an object, or a void var for a missing key or when
// `object` is not an object.
juce::var jsonMember (const juce::var& object, const char* key);

// [any thread] Whether the value is a JSON object (juce::var calls arrays objects too).
bool isJsonObject (const juce::var& value);

// [any thread] As juce::var's 64-bit conversion, with doubles clamped to the int64 range
// (NaN reads as 0).
std::int64_t jsonInt64 (const juce::var& value);

// [any thread] As juce::var's 32-bit conversion, clamped to the int32 range.
std::int32_t jsonInt32 (const juce::var& value);

// [any thread] The leading decimal digits of a text (blanks around it ignored, an optional
// sign before them) as a signed 64-bit integer; 0 when there are none or they overflow.
std::int64_t leadingInt64 (const juce::String& text);

} // namespace Karvo::Pelorin::Tone3000
