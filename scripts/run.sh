#!/usr/bin/env bash
# Installs the dependencies, builds Pelorin in Release and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_BUILD_TESTS=OFF
cmake --build build

# The main job: render a generated test model over a test signal.
mkdir -p build/demo
build/tools/make_test_models/pelorin_make_test_models build/demo/models
build/tools/render/pelorin_make_test_signal build/demo/input.f32
build/tools/render/pelorin_render build/demo/models/a2_8ch.nam build/demo/input.f32 build/demo/output.f32
echo "Rendered build/demo/output.f32 (one second at 48 kHz, raw float32) through build/demo/models/a2_8ch.nam"
