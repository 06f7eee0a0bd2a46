#pragma once

// Sample-rate rules shared by the loader, the converter and the slot engine.

namespace Karvo::NeuralAmpLoader
{

// Two rates are the same when they differ by less than 1e-6 Hz.
bool sampleRatesEqual (double a, double b) noexcept;

// A model's own rate: the file's "sample_rate" when above 0, else 48000 Hz.
double modelRateOrDefault (double fileSampleRate) noexcept;

} // namespace Karvo::NeuralAmpLoader
