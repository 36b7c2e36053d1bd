#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with the test runner's summary: each test program's
# counts and time, the skipped tests with their reasons, the failed ones with their output.
#   scripts/test.sh          release build with debug info
#   scripts/test.sh asan     the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)
# The exit code is the test runner's: not 0 when any test failed.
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

# The runner's own listing of a thousand test cases goes to a log; the summary is read from its
# JUnit report, and which program runs each test from its test list.
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
ctest --preset "$preset" --show-only=json-v1 >"$results/tests.json"
jobs="$(nproc)"
echo "test.sh: running the tests of $preset, $jobs at a time"
status=0
started=$(date +%s.%N)
ctest --preset "$preset" -j "$jobs" --output-junit "$results/report.xml" >"$results/ctest.log" 2>&1 || status=$?
wall=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
summary=0
if [ -s "$results/report.xml" ]; then
  python3 scripts/test_summary.py "$results/report.xml" "$results/tests.json" "$wall" "$results/ctest.log" || summary=$?
else
  summary=2
fi
if [ "$summary" -eq 2 ]; then
  # No report to read: the runner's own words say what went wrong.
  cat "$results/ctest.log"
fi
if [ "$status" -ne 0 ]; then
  echo "test.sh: the test runner failed (exit $status)" >&2
  exit "$status"
fi
exit "$summary"
