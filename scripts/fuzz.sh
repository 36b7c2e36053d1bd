#!/usr/bin/env bash
# Builds the fuzz programs (the "fuzz" preset: clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them, each on a corpus seeded from its committed cases
# (tests/fuzz/cases/<name>) and the game's own content.
#
#   scripts/fuzz.sh [--runs N | --seconds S] [--jobs J] [name ...]
#
# --runs N runs each program for N inputs (what CI's short step uses); --seconds S for S seconds
# each (default 60). Names pick programs (default: all). J programs run at a time (default 1).
# Corpora grow under build/fuzz/corpus/<name>; crashes land in build/fuzz/crashes/<name>, and any
# crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=""
seconds=60
jobs=1
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n 2,11p "$0"; exit 0 ;;
    *) names+=("$1"); shift ;;
  esac
done
all=(prefs_arrays scene_file game_settings console_line http_reader png tuning_state)
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")
command -v clang++-14 >/dev/null || { echo "fuzz: needs Debian's clang-14 and libclang-rt-14-dev" >&2; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target $(printf 'fuzz_%s ' "${names[@]}") -- -j "${ZEV_FUZZ_BUILD_JOBS:-5}"

seed() {  # the committed cases and the game's own files for one program
  local name="$1" corpus="build/fuzz/corpus/$1"
  mkdir -p "$corpus"
  cp -n tests/fuzz/cases/"$name"/* "$corpus"/ 2>/dev/null || true
  case "$name" in
    scene_file) find content/scenes content/resources -name '*.json' -size -200k -exec cp -n {} "$corpus"/ \; ;;
    game_settings) cp -n content/game_settings.json "$corpus"/ ;;
    png) find content/textures -name '*.png' -size -64k -exec cp -n {} "$corpus"/ \; ;;
  esac
}

run() {
  local name="$1" top="$PWD/build/fuzz"
  local corpus="$top/corpus/$1" crashes="$top/crashes/$1" here="$top/run/$1"
  mkdir -p "$crashes" "$here"
  local limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  # One job per program (the machine is shared), in a folder of its own: the job writes its
  # fuzz-0.log into the working folder. Slow units and leaks count as findings.
  (cd "$here" && ZEV_CONTENT_DIR="$top/../../content" "$top/tests/fuzz/fuzz_$name" "$corpus" "${limit[@]}" -jobs=1 \
     -timeout=10 -rss_limit_mb=2048 -max_len=262144 -artifact_prefix="$crashes/" -print_final_stats=1 \
     >"$top/$name.log" 2>&1)
}

failed=0
pids=()
for name in "${names[@]}"; do
  seed "$name"
  run "$name" &
  pids+=("$!:$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for entry in "${pids[@]}"; do
  pid="${entry%%:*}"; name="${entry#*:}"
  if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
  # The job's own log has the totals: the last progress line and the final statistics.
  job="build/fuzz/run/$name/fuzz-0.log"
  stats="$(grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^Done [0-9]+ runs' "$job" 2>/dev/null | tr -s ' \n' ' ' || true)"
  crashes="$(find "build/fuzz/crashes/$name" -type f | wc -l)"
  # A crashing job does not always fail its parent: what it left behind decides.
  if [ "$crashes" -gt 0 ]; then status=FAILED; failed=1; fi
  echo "fuzz_$name: $status, $crashes crash files; $stats (logs build/fuzz/$name.log, $job)"
done
exit "$failed"
