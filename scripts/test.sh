#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with the test runner's summary.
#   scripts/test.sh          release build with debug info
#   scripts/test.sh asan     the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${ZEV_PRESET:-release}"
if [ "${1:-}" = "asan" ]; then preset="debug-asan"; fi
if [ -n "${CI:-}" ]; then
  # CI builds with warnings as errors.
  case "$preset" in release) preset="ci" ;; debug-asan) preset="ci-asan" ;; esac
fi
scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
