#pragma once

// A text as a server sends it gzip-compressed, base64-encoded for the stand-in's
// "bodyBase64".

#include <juce_core/juce_core.h>

namespace servicetest
{

inline juce::String gzippedBase64 (const juce::String& text)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zip (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        zip << text;
    }
    return juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize());
}

} // namespace servicetest
