#!/usr/bin/env bash
# Installs the dependencies, builds the Pelorin plug-in in Release (VST3 and standalone
# application) and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_BUILD_TESTS=OFF
cmake --build build --target Pelorin_VST3 Pelorin_Standalone

artefacts=build/plugin/target/Pelorin_artefacts/Release
echo "VST3 plug-in: $artefacts/VST3/Pelorin.vst3 (copy it to ~/.vst3 to use it in a host)"
echo "Standalone application: $artefacts/Standalone/Pelorin"

if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: start the standalone application from a desktop session (or under xvfb-run)." >&2
    exit 1
fi
exec "$artefacts/Standalone/Pelorin" "$@"
