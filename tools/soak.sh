#!/usr/bin/env bash
# Soak run: drives the game's automation console through every scene of the scene list in turn, for
# a given time, sampling the program's resident memory. Fails when memory grows by more than the
# bound after the first round (which fills the caches: prefabs, textures, fonts) or when any error
# line is logged.
#
#   tools/soak.sh [--minutes N] [--bound-mib M] [--binary PATH] [--frames F]
#
# Defaults: 10 minutes, 32 MiB, build/release/app/zevdrive (else build/ci/app/zevdrive), 30 frames
# in each scene. Writes one line per round (round, seconds, resident KiB) and a closing summary.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=10
bound_mib=32
frames=30
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --bound-mib) bound_mib="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    -h|--help) sed -n 2,10p "$0"; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$binary" ]; then
  for b in build/release/app/zevdrive build/ci/app/zevdrive; do
    [ -x "$b" ] && { binary="$b"; break; }
  done
fi
[ -x "${binary:-}" ] || { echo "soak: no game program; build first or give --binary" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A profile of its own, so a soak never touches the player's.
coproc GAME { exec env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --console --store "$work/settings.db" 2>"$work/stderr"; }
game_pid=$GAME_PID

ask() {  # one command, one answer line
  printf '%s\n' "$1" >&"${GAME[1]}"
  local answer
  if ! IFS= read -r -t 120 answer <&"${GAME[0]}"; then
    echo "soak: no answer to '$1' (the game ended or hung)" >&2
    exit 1
  fi
  printf '%s' "$answer"
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$game_pid/status"; }

# The scene list: load numbers until one is refused.
count=0
while :; do
  answer="$(ask "scene load $count")"
  case "$answer" in '{"ok":true'*) count=$((count + 1)) ;; *) break ;; esac
done
[ "$count" -gt 0 ] || { echo "soak: no scene loads" >&2; exit 1; }
ask "log" >/dev/null  # the refusal above is the only error so far, and expected

start_rss="$(rss_kib)"
started=$(date +%s)
deadline=$((started + minutes * 60))
round=0
baseline=""
errors=0
changes=0
echo "soak: $count scenes, ${minutes} min, bound ${bound_mib} MiB, start resident ${start_rss} KiB"
while [ "$(date +%s)" -lt "$deadline" ]; do
  for ((i = 0; i < count; i++)); do
    answer="$(ask "scene load $i")"
    case "$answer" in '{"ok":true'*) ;; *) echo "soak: scene load $i failed: $answer" >&2; errors=$((errors + 1)) ;; esac
    ask "step $frames" >/dev/null
    changes=$((changes + 1))
  done
  log="$(ask log)"
  if printf '%s' "$log" | grep -q '"level":"error"'; then
    echo "soak: errors logged in round $round: $log" >&2
    errors=$((errors + 1))
  fi
  round=$((round + 1))
  rss="$(rss_kib)"
  [ -n "$baseline" ] || baseline="$rss"
  echo "round $round  $(( $(date +%s) - started )) s  resident ${rss} KiB"
done
end_rss="$(rss_kib)"
ask quit >/dev/null || true
wait "$game_pid" || true
growth=$(( end_rss - baseline ))
echo "soak: $round rounds, $changes scene changes in $(( $(date +%s) - started )) s; resident ${start_rss} KiB at start," \
     "${baseline} KiB after the first round, ${end_rss} KiB at the end (growth ${growth} KiB after the first round);" \
     "$errors rounds with errors"
if [ -s "$work/stderr" ]; then
  echo "soak: standard error of the game:" >&2
  cat "$work/stderr" >&2
fi
[ "$errors" -eq 0 ] || exit 1
[ "$growth" -le $(( bound_mib * 1024 )) ] || { echo "soak: memory grew by ${growth} KiB, over ${bound_mib} MiB" >&2; exit 1; }
echo "soak: ok"
