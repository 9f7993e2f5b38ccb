#!/usr/bin/env bash
# The Windows game's --verify under Wine on the run file the Linux game's
# tests verify (tests/logic/fixtures/replay_run.run): one simulation, two
# compilers, the same verdict. No display is needed. A damaged copy and one
# whose score was raised and resealed end with 65 and one line on stderr;
# the verdict of a good file is on stdout with 0.
# Usage: bash verify_run.sh <vimbrot.exe> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
for tool in wine python3; do
  command -v "$tool" >/dev/null || { echo "verify_run: $tool missing: skipped"; exit 77; }
done
work=$(mktemp -d /tmp/vimbrot-win-verify.XXXXXX)
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
fail() { echo "FAIL: $*"; exit 1; }

fixture=$src/tests/logic/fixtures/replay_run.run
python3 "$src/tests/support/forge_runs.py" "$fixture" "$work"

# Sets rc, out and err: the game's verdict on a file, by its Windows path.
verify() {
  set +e
  (cd "$work" && wine "$exe" --verify "Z:$1") >"$work/out.txt" 2>"$work/err.txt" </dev/null
  rc=$?
  set -e
  out=$(tr -d '\r' <"$work/out.txt")
  err=$(tr -d '\r' <"$work/err.txt")
}

verify "$fixture"
[ "$rc" -eq 0 ] || fail "--verify of the committed run: exit code $rc: $err"
[ "$out" = "Z:$fixture: reached 142, recorded 142" ] || fail "--verify printed '$out'"
[ -z "$err" ] || fail "--verify of a good run wrote to stderr: $err"
echo "--verify under Wine: $out"

while IFS='|' read -r label file says; do
  verify "$work/$file"
  [ "$rc" -eq 65 ] || fail "--verify of $label: exit code $rc, not 65"
  [ "$(grep -c . "$work/err.txt")" -eq 1 ] && grep -q "$says" "$work/err.txt" \
    || fail "--verify of $label: not one line saying '$says' on stderr: $err"
  echo "--verify of $label under Wine: code 65, $err"
done <<'CASES'
a damaged copy|damaged.run|CRC-32 does not match
a raised score|raised.run|reaches 142, the file claims 143
CASES
echo "PASS: the run file verifies under Wine as on Linux"
