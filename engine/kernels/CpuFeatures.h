#pragma once

// What the processor running this build can do beyond its x86-64-v2 baseline: the one
// query every family of wide kernels (WaveNet, A2 fast model, LSTM) picks its code by.

namespace nam::kernels
{

// True when the CPU reports both AVX2 and FMA; false on other architectures. Detected
// once, then a plain read. [any thread]
bool cpu_has_avx2_fma();

} // namespace nam::kernels
