#!/usr/bin/env bash
# twice_at_once.sh OUT_DIR PROGRAM [ARGS...]
# Runs a native test program twice at the same moment, both with one
# temporary folder, as two trees of the project running their suites on one
# machine do: both runs must pass, and neither may leave anything in the
# temporary folder.  A test that writes fixed names there, or clears a
# folder of a fixed name, fails here.
set -u
OUT=$(mkdir -p "$1" && cd "$1" && pwd); shift
export TMPDIR=$OUT/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
"$@" --gtest_repeat=5 >"$OUT/first.log" 2>&1 &
first=$!
"$@" --gtest_repeat=5 >"$OUT/second.log" 2>&1 &
second=$!
wait $first; rc1=$?
wait $second; rc2=$?
ok=1
for run in first second; do
  rc=$rc1; [ $run = second ] && rc=$rc2
  if [ $rc -ne 0 ]; then
    echo "FAIL: the $run run failed (exit $rc) beside the other; from its log ($OUT/$run.log):" >&2
    grep -m 10 -E 'Failure|FAILED|Expected|Which is' "$OUT/$run.log" >&2
    ok=
  fi
done
left=$(ls -A "$TMPDIR")
if [ -n "$left" ]; then
  echo "FAIL: left in the temporary folder: $left" >&2
  ok=
fi
[ -n "$ok" ] || exit 1
echo "ok: two runs at once passed and left nothing behind"
