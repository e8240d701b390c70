#!/usr/bin/env bash
# End-to-end test of the jokes list's painting: the real qwdesk.exe on the
# sample, its list made a height that is not a whole number of rows, scrolled
# up with keys, the scroll bar's up arrow and the mouse wheel (through the X
# server with xdotool); after each, what the screen shows of the list must
# equal the same rows painted afresh (qwpaint.exe compares them).
#   app_e2e_paint.sh WIN_BUILD_DIR OUT_DIR
# Screenshots go to OUT_DIR/screenshots.
set -u -o pipefail
. "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" paintwork
e2e_need qwdesk.exe rollx.dll qwdrive.exe qwpaint.exe sample/jokes.dbf sample/jokes.dbt
e2e_display
# The end-to-end tests' own prefix (they run one at a time), the one
# app_e2e.sh has too.
e2e_prefix
e2e_tempdir
e2e_own_documents

paint() { timeout 30 wine "$BIN/qwpaint.exe" "$@" | tr -d '\r'; }
# compare NAME: the list on screen against a fresh paint of the same rows.
compare() {
  local out
  out=$(paint compare "$(winpath "$SHOTS")" "$1") || fail "$1: the list shows rows it does not hold: $out"
}

export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'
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
