#pragma once

// The "training" part of a ".nam" file's metadata.

#include "LatencyCalibration.h"

namespace Karvo::NeuralAmpLoader
{

struct TrainingMetadata
{
    bool checks_passed = false;      // "data" / "checks" / "passed"
    int checks_version = 0;          // "data" / "checks" / "version"
    LatencyCalibration latency;      // "data" / "latency" / "calibration" and "manual"
    bool ignore_checks = false;      // "settings" / "ignore_checks"
    double validation_esr = 0.0;     // "validation_esr"
};

} // namespace Karvo::NeuralAmpLoader
