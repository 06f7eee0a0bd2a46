// An impulse-response file's bytes as a file, a download or a project brings them: the
// check (with its audible-length measurement) and the decode of the first channel.

#include "FuzzTarget.h"

#include "loader/ImpulseResponseDecoder.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using Karvo::Pelorin::ImpulseResponseDecoder;
    const juce::MemoryBlock bytes (data, size);

    ImpulseResponseDecoder::checkData (bytes, 96000.0);

    if (auto decoded = ImpulseResponseDecoder::decode (bytes))
        decoded->buffer.getMagnitude (0, 0, decoded->buffer.getNumSamples());

    return 0;
}
