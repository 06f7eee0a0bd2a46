#pragma once

// What the round trip host rate -> inner rate -> host rate through LowerLatencySoxrResampler
// needs, measured once per prepare on a pair of probe converters.
//
// soxr's output count after n input samples depends only on n, not on how the input was
// cut into calls, so one pass that feeds the probes one sample at a time sees every state
// that any sequence of host blocks can reach. Every converter (probes and the ones that
// play) first swallows the same lead-in of silence, so all of them sit in the same state
// when the first host sample arrives, and the probe pass shows exactly what they will do:
//
// - FIFO prefill: the largest shortfall, over all n, of converted samples behind the n
//   host samples handed in. With that many samples queued ahead, every host block of any
//   size comes back complete.
// - Burst bounds: how far one call's output can exceed the nominal rate ratio, which
//   bounds the largest inner block and the largest down-converted block.
// - Onset: where an impulse at the first host sample comes out, by the first sample
//   reaching 1 % of the response's peak (the rule the model loader's latency probe uses).
//   The reported latency is prefill + onset.

namespace Karvo
{

struct ConversionTiming
{
    int leadInSamples = 0;       // zeros each converter takes before the first host block
    int maxInnerBlockSize = 0;   // most inner samples one host block of maxBlockSize can yield
    int maxDownOutput = 0;       // most host samples one inner block of maxInnerBlockSize can yield
    int fifoPrefill = 0;         // samples queued in the output FIFO before the first block
    int onsetSamples = 0;        // impulse onset behind the FIFO, in host samples
    int latencySamples = 0;      // fifoPrefill + onsetSamples

    // [message thread] Measures the round trip for a host rate, an inner rate (they must
    // differ and both be positive) and the largest host block.
    static ConversionTiming measure (double hostSampleRate, double innerSampleRate, int maxBlockSize);

    // [message thread] The lead-in used for a rate pair and maximum block size.
    static int leadInFor (double hostSampleRate, double innerSampleRate, int maxBlockSize);
};

} // namespace Karvo
