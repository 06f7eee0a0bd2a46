#pragma once

// The machine's peak single-precision FMA throughput on one core, measured by a
// register-blocked kernel on the widest vectors this CPU has (found at run time).

namespace bench
{

// FLOP per second of the peak kernel (2 FLOP per multiply-add); measured once, cached.
double peakFlopsPerSecond();

// "avx2+fma" or "sse".
const char* peakKernelName();

} // namespace bench
