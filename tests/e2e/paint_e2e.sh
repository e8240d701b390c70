#!/usr/bin/env bash
# End-to-end test of the jokes list's painting: the real qwdesk.exe on the
# sample, its list made a height that is not a whole number of rows, scrolled
# up with keys, the scroll bar's up arrow and the mouse wheel (through the X
# server with xdotool); after each, what the screen shows of the list must
# equal the same rows painted afresh (qwpaint.exe compares them).
#   paint_e2e.sh WIN_BUILD_DIR OUT_DIR
# Screenshots go to OUT_DIR/screenshots.
set -u -o pipefail
B=$(cd "$1" && pwd)
OUT=$(mkdir -p "$2" && cd "$2" && pwd)
BIN=$B/bin
SHOTS=$OUT/screenshots
WORK=$OUT/paintwork
mkdir -p "$SHOTS"
rm -rf "$WORK" && mkdir -p "$WORK"

cleanup() {
  [ -n "${QWPID:-}" ] && kill "$QWPID" 2>/dev/null
  timeout 30 wineserver -k >/dev/null 2>&1
}
fail() { echo "FAIL: $*" >&2; cleanup; exit 1; }
pass() { echo "ok: $*"; }

for f in qwdesk.exe rollx.dll qwdrive.exe qwpaint.exe sample/jokes.dbf sample/jokes.dbt; do
  [ -f "$BIN/$f" ] || { echo "FAIL: $BIN/$f is missing (build qwdesk, qwdrive, qwpaint and, in the native tree, qwdesk_sample)" >&2; exit 1; }
done
[ -f "$B/wine-display" ] || { echo "FAIL: no display; run through ctest (fixture wine)" >&2; exit 1; }
export DISPLAY=$(cat "$B/wine-display")

# The end-to-end tests' own prefix (they run one at a time): Wine draws the
# window frames, since the test display has no window manager.
export WINEPREFIX=$OUT/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 240 wineboot -i >"$OUT/wineboot-paint.log" 2>&1 || { echo "FAIL: wineboot, see $OUT/wineboot-paint.log" >&2; exit 1; }
  timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  timeout 60 wineserver -w
fi
# Documents and the like are folders of the prefix, not links to the home folder.
"$(dirname "$0")/../../cmake/wine-private-folders" "$WINEPREFIX"

winpath() { winepath -w "$1" 2>/dev/null; }
# Working copies left behind by an earlier run would be offered for removal
# in a box first.
TEMPDIR=$(timeout 30 wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
TEMPUNIX=$(timeout 30 winepath -u "$TEMPDIR" 2>/dev/null)
[ -n "$TEMPUNIX" ] && [ -d "$TEMPUNIX" ] && rm -f "$TEMPUNIX"/qwk*.dbf "$TEMPUNIX"/qwk*.dbt
drive() { timeout 30 wine "$BIN/qwdrive.exe" "$@" | tr -d '\r'; }
paint() { timeout 30 wine "$BIN/qwpaint.exe" "$@" | tr -d '\r'; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
# compare NAME: the list on screen against a fresh paint of the same rows.
compare() {
  local out
  out=$(paint compare "$(winpath "$SHOTS")" "$1") || fail "$1: the list shows rows it does not hold: $out"
}

export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'
# The first run's copy of the sample goes into this run's own folder.
export QWDESK_DOCUMENTS=$(winpath "$WORK")'\documents'
timeout 200 wine "$BIN/qwdesk.exe" >"$OUT/qwdesk-paint.log" 2>&1 &
QWPID=$!
drive wait Quipworks 30 || fail "the main window did not appear"
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
[ "$(drive rows | wc -l)" -ge 5 ] || fail "the sample is not listed"
sleep 0.5
paint unwhole >/dev/null || fail "the list could not be made a height that is not a whole number of rows"
sleep 0.5

# Into the list, then End and Up thirty times.
read -r _ _ lx ly < <(drive buttons | sed -n 1p)
xdotool mousemove "$lx" $(( ly + 40 )) click 1
sleep 0.3
key End
last=$(drive rows | tail -1)
key $(printf 'Up %.0s' $(seq 1 30))
sleep 0.5
[ "$(drive rows | tail -1)" != "$last" ] || fail "thirty times Up did not scroll the list"
compare up-keys
pass "after End and Up thirty times the list shows the rows it holds"

# The scroll bar's up arrow, clicked ten times.
key End
read -r ax ay < <(paint arrow)
xdotool mousemove "$ax" "$ay"
for i in $(seq 1 10); do xdotool click 1; sleep 0.15; done
sleep 0.5
[ "$(drive rows | tail -1)" != "$last" ] || fail "the up arrow did not scroll the list"
compare up-arrow
pass "after the scroll bar's up arrow the list shows the rows it holds"

# The mouse wheel, three notches up over the list.
key End
xdotool mousemove "$lx" $(( ly + 60 ))
for i in 1 2 3; do xdotool click 4; sleep 0.2; done
sleep 0.5
[ "$(drive rows | tail -1)" != "$last" ] || fail "the wheel did not scroll the list"
compare wheel
pass "after the mouse wheel the list shows the rows it holds"

# Exit through the menu, so no working copy is left behind.
key alt+f
key x
drive gone Quipworks 15 || fail "the window did not close"
wait "$QWPID" 2>/dev/null
QWPID=
cleanup
echo "screenshots in $SHOTS"
exit 0
