#!/usr/bin/env bash
# Runs every content generator in tools/content, so content/ is what the code says it is.
#   scripts/content.sh           rewrites content/ in place (commit what changed)
#   scripts/content.sh --check   writes into a temporary copy and fails (exit 1), naming the files,
#                                when the committed content differs from what the generators write
# A generator is a script in tools/content with a main guard; they run in name order. Works from
# any directory; exit 77 when python3 is missing (the test runner counts that as skipped).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="write"
case "${1:-}" in
  "") ;;
  --check) mode="check" ;;
  *) echo "usage: scripts/content.sh [--check]" >&2; exit 2 ;;
esac
if ! command -v python3 >/dev/null 2>&1; then
  echo "content.sh: python3 not found; nothing generated" >&2
  exit 77
fi

# The same bytes on every machine: no hash seed, locale or byte-code files left behind.
export PYTHONHASHSEED=0 PYTHONDONTWRITEBYTECODE=1 LC_ALL=C TZ=UTC

# Runs the generators of the tree at $1 (they write under their own tree's content/).
generate() {
  local root="$1" found=0 script
  for script in "$root"/tools/content/*.py; do
    grep -Eq "^if __name__ ?== ?['\"]__main__['\"]" "$script" || continue
    found=1
    (cd "$root" && python3 "$script" >/dev/null) || { echo "content.sh: $(basename "$script") failed" >&2; return 1; }
  done
  [ "$found" = 1 ] || { echo "content.sh: no generators under $root/tools/content" >&2; return 1; }
}

if [ "$mode" = "write" ]; then
  generate "$repo"
  exit 0
fi

# Generators read some of what they keep from the committed content (a scene's hand-made roots),
# so the copy starts from it; a file they no longer write is left as committed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools"
cp -R "$repo/tools/content" "$work/tools/content"
cp -R "$repo/content" "$work/content"
generate "$work"
if ! diff -r -q "$repo/content" "$work/content" >"$work/differences"; then
  sed -e "s|$work/|generated |" -e "s|$repo/|committed |" "$work/differences" >&2
  echo "content.sh: the committed content differs from what tools/content writes;" \
       "run scripts/content.sh and commit the result" >&2
  exit 1
fi
echo "content matches its generators"
