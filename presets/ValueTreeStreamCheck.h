#pragma once

// The check of binary value-tree streams lives low in the layering (loader/), where the
// slot engine and the rig read such streams too; presets use it under this name.

#include "loader/ValueTreeStreamCheck.h"
