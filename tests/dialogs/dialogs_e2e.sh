#!/usr/bin/env bash
# End-to-end test of the search dialog and screenshots of the dialogs:
# qwdesk.exe started under Wine as a user starts it, driven with keys through
# the X server (xdotool), looked into with qwdrive.exe.
#   dialogs_e2e.sh WIN_BUILD_DIR OUT_DIR
# Screenshots go to OUT_DIR/screenshots.
set -u -o pipefail
. "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1" "$2"
SAMPLE_JSON=$(cd "$(dirname "$0")/../.." && pwd)/resources/sample/jokes.jsonl
e2e_need qwdesk.exe rollx.dll qwdrive.exe sample/jokes.dbf sample/jokes.dbt
e2e_display
e2e_prefix
e2e_tempdir
e2e_own_documents

# The status bar: the bottom strip of the main window's client area.
bar() { # bar NAME
  local r; r=$(drive rect Quipworks) || return 1
  set -- "$1" $r
  [ $# -eq 5 ] || return 1
  import -window root -crop "$(( $4 - $2 - 8 ))x18+$(( $2 + 4 ))+$(( $5 - 24 ))" "$SHOTS/$1.png" 2>/dev/null
  md5sum <"$SHOTS/$1.png" | cut -d' ' -f1
}
# Titles of the sample that contain a text in any letter case, as the list shows them (number order).
titles_with() {
  /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    j = json.loads(line)
    if sys.argv[2].upper() in j["titl"].upper(): print(j["titl"])' "$SAMPLE_JSON" "$1"
}

export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'

# 1. A first run lists the sample database.
timeout 250 wine "$BIN/qwdesk.exe" >"$OUT/qwdesk.log" 2>&1 &
QWPID=$!
drive wait Quipworks 30 || fail "the main window did not appear"
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
first_rows=$(drive rows)
all=$(echo "$first_rows" | wc -l)
[ "$all" -ge 10 ] || fail "the sample is not listed: $(drive rows | head -3)"
sleep 0.5
full_bar=$(bar bar-full) || fail "no status bar to look at"
# A click into the list gives the program the keyboard (there is no window
# manager to do it).
r=$(drive rect Quipworks)
set -- $r
xdotool mousemove $(( $1 + 100 )) $(( $2 + 120 )) click 1
sleep 0.5

# 2. Search for "rob" in the titles: choose the field by its first letter,
#    Tab to the text, type, Enter presses Search.
menu f c
drive wait "Joke Search" 15 || fail "no search dialog"
sleep 0.3
key t
key Tab
xdotool type --delay 40 "rob"
sleep 0.4
shot search "Joke Search" || fail "no screenshot of the search dialog"
key Return
drive gone "Joke Search" 15 || fail "the search dialog stayed open"
sleep 0.8
want=$(titles_with rob)
got=$(drive rows | cut -f3)
[ -n "$want" ] || fail "the sample has no title with rob"
[ "$got" = "$want" ] || fail "rows after the search: $(echo "$got" | tr '\n' ',') wanted $(echo "$want" | tr '\n' ',')"
pass "the search for rob in the titles lists $(echo "$want" | wc -l) jokes"
search_bar=$(bar bar-search)
[ "$search_bar" != "$full_bar" ] || fail "the count pane did not change with the search"
shot main-searched Quipworks

# 3. Reopening shows the text in upper case; Clear and Cancel change nothing.
menu f c
drive wait "Joke Search" 15 || fail "no search dialog the second time"
sleep 0.3
shot search-reopened "Joke Search"
drive press "Joke Search" 133 || fail "no Clear button"
sleep 0.3
key Escape
drive gone "Joke Search" 15 || fail "Escape did not cancel the search dialog"
sleep 0.5
[ "$(drive rows | cut -f3)" = "$want" ] || fail "Cancel changed the list: $(drive rows | cut -f3 | tr '\n' ',')"
[ "$(bar bar-cancel)" = "$search_bar" ] || fail "Cancel changed the count pane"
pass "Clear then Cancel left the list and the count as they were"

# 4. Full Database shows every joke again.  (Its count pane is the main
#    window's command to write; only the list is checked here.)
menu f f
sleep 0.8
[ "$(drive rows)" = "$first_rows" ] || fail "Full Database did not show the jokes as before: $(drive rows | head -3)"
bar bar-full-again >/dev/null
pass "Full Database lists the jokes as before the search"

# 5. The option dialogs and the About box, each looked at and closed.
menu o o
drive wait "Output Options" 15 || fail "no Output Options"
sleep 0.3
shot output "Output Options"
key ctrl+a
xdotool type --delay 40 "6a0"
key Return
drive wait Error 10 || fail "no error box for 6a0"
[[ $(drive text Error) == *"Misformed number, please re-type."* ]] || fail "error text: $(drive text Error)"
shot output-misformed Error
key Return
drive gone Error 10 || fail "the error box stayed"
drive wait "Output Options" 2 || fail "Output Options closed after the misformed number"
key Escape
drive gone "Output Options" 10 || fail "Escape did not cancel Output Options"
grep -q '^LineLen=' "$WORK/qwdesk.ini" && fail "a misformed width was stored"
pass "Output Options refuses 6a0 and stays open"

menu o s
drive wait "Startup Options" 15 || fail "no Startup Options"
sleep 0.3
shot startup "Startup Options"
key Escape
drive gone "Startup Options" 10 || fail "Escape did not cancel Startup Options"

menu o n
drive wait "Type Name Maintenance" 15 || fail "no Type Name Maintenance"
sleep 0.3
shot types "Type Name Maintenance"
key Return
drive gone "Type Name Maintenance" 10 || fail "Enter did not press Done"

key alt+h
key a
drive wait "About Quipworks" 15 || fail "no About box"
sleep 0.3
shot about "About Quipworks"
[[ $(drive text "About Quipworks") == *"Version 1.10"* ]] || fail "About texts: $(drive text "About Quipworks")"
key Escape
drive wait "About Quipworks" 1 || fail "Escape closed the About box"
key Return
drive gone "About Quipworks" 10 || fail "OK did not close the About box"
pass "the option dialogs and the About box open and close"

menu f x
drive gone Quipworks 15 || fail "the window did not close"
wait "$QWPID" 2>/dev/null
QWPID=
cleanup
echo "screenshots in $SHOTS"
exit 0
