#pragma once

// The entry point every fuzz target defines, in libFuzzer's form: libFuzzer links its own
// main around it for campaigns, and FuzzDriver.cpp links a main that runs it once over
// each file of a corpus for the deterministic CI run.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
