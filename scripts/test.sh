#!/usr/bin/env bash
# Installs the dependencies, builds Pelorin and runs every test suite:
#   1. the Release build with all tests, the built VST3 plug-in and standalone application
#      among them, under a virtual X display (Xvfb) for the plug-in window and the
#      standalone application;
#   2. the engine, loader, state, rig, settings, preset, plug-in, service, library and tuner
#      tests (every parser, and the detector's thread), and each fuzz target once over its
#      seed corpus and regression inputs (fuzz/README.md), under AddressSanitizer +
#      UndefinedBehaviorSanitizer, built with clang 14: so that the code keeps compiling
#      with the compiler of the fuzzing campaigns, and for the checks g++'s sanitizer lacks
#      (calls through a function pointer of another type, among others);
#   3. the threaded tests under ThreadSanitizer.
# The Release build's tests link the plug-in's own shared code. The sanitizer builds leave
# out the VST3 plug-in and standalone targets (and the host tests): their tests link the
# same sources compiled on a JUCE of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

# A test that would skip for want of AVX2/FMA, real-time threads or a display fails here
# instead (tests/support/FullMachine.h): CI must have tested those paths to pass.
export PELORIN_REQUIRE_FULL_MACHINE=1

scripts/install-deps.sh
# One compile job per core, but no more than the memory holds (about 1.5 GiB a job for the
# sanitizer builds), so a machine with less memory per core, or one shared with other
# work, does not lose compilers to the OOM killer.
jobs=$(nproc)
memory_jobs=$(awk '/^MemAvailable:/ { print int($2 / (1536 * 1024)) }' /proc/meminfo)
[ "$memory_jobs" -lt "$jobs" ] && jobs=$memory_jobs
[ "$jobs" -lt 2 ] && jobs=2

# The benchmarks are built (not run) so that they keep compiling. Every stage builds with
# warnings as errors, so a new warning fails CI.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_BUILD_BENCH=ON -DPELORIN_WARNINGS_AS_ERRORS=ON
cmake --build build-test -j "$jobs"
xvfb-run -a ctest --test-dir build-test --output-on-failure -j "$jobs"

# A sanitizer stage builds only the executables of the labels it runs (one build target
# per label, pelorin_tests_<label>) and runs only those labels.
label_targets() { printf 'pelorin_tests_%s ' "$@"; }
label_regex() { local IFS='|'; printf '^(%s)$' "$*"; }

asan_labels=(engine loader state rig ui plugin presets service library tuner fuzz)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZER=address -DPELORIN_BUILD_PLUGIN=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DPELORIN_WARNINGS_AS_ERRORS=ON
# shellcheck disable=SC2046
cmake --build build-asan -j "$jobs" --target $(label_targets "${asan_labels[@]}")
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer \
    xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "$(label_regex "${asan_labels[@]}")"

tsan_labels=(threaded)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZER=thread -DPELORIN_BUILD_PLUGIN=OFF \
    -DPELORIN_WARNINGS_AS_ERRORS=ON
# shellcheck disable=SC2046
cmake --build build-tsan -j "$jobs" --target $(label_targets "${tsan_labels[@]}")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L "$(label_regex "${tsan_labels[@]}")"
