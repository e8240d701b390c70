#!/usr/bin/env bash
# End-to-end test of the joke editor and the joke display in the real
# qwdesk.exe under Wine: keys typed through the X server (xdotool), the
# windows looked into with qwdrive.exe, the database files checked with the
# native qwdbf tool.
#   newedit_e2e.sh WIN_BUILD_DIR QWDBF OUT_DIR
# Screenshots go to OUT_DIR/screenshots.
set -u -o pipefail
. "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1" "$3"
QWDBF=$2
e2e_need qwdesk.exe rollx.dll qwdrive.exe sample/jokes.dbf "$QWDBF"
e2e_display
e2e_prefix
e2e_tempdir
e2e_own_documents

start() {
  timeout 250 wine "$BIN/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1 &
  QWPID=$!
  drive wait Quipworks 30 || fail "the main window did not appear"
  for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
  sleep 0.5
}
# The rows of the list after End (the last rows, by number).
last_rows() { key End; sleep 0.3; drive rows; }
# Puts the keyboard focus into the jokes list (a click on its first row).
focus_list() {
  local lx ly; read -r _ _ lx ly < <(drive buttons | sed -n 1p)
  xdotool mousemove "$lx" $(( ly + 40 )) click 1
  sleep 0.4
}

cp "$BIN/sample/jokes.dbf" "$BIN/sample/jokes.dbt" "$WORK/"
DB=$WORK/jokes.dbf
"$QWDBF" dump "$DB" >"$WORK/before.jsonl" || fail "qwdbf dump of the sample"
cp "$WORK/jokes.dbf" "$WORK/orig.dbf"; cp "$WORK/jokes.dbt" "$WORK/orig.dbt"
COUNT=$(wc -l <"$WORK/before.jsonl")
NEXT=$(( COUNT + 1 ))
printf '[QWDESK]\r\nOptDefDB=%s\r\n' "$(winpath "$DB")" >"$WORK/qwdesk.ini"
export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'

# 1. Ctrl+N opens the editor; the joke is typed and saved with Alt+S.
start
focus_list
key ctrl+n
drive wait "Add a new Joke" 10 || fail "Ctrl+N opened no editor"
sleep 0.5
[[ "$(drive text "Add a new Joke")" == *"$NEXT"* ]] || fail "the editor does not number the joke $NEXT: $(drive text "Add a new Joke")"
typed "Pun"; key Tab
typed "Rabbit at the bar"
# Enter in the title types nothing and saves nothing: the editor stays.
key Return
drive gone "Add a new Joke" 1 && fail "Enter in the title saved the joke half typed"
key Tab
typed "A rabbit walks into a bar."; key Return; typed "The barman says: what will it be, hop?"; key Tab
typed "Told by the e2e test"
sleep 0.3
shot editor "Add a new Joke"
key alt+s
drive gone "Add a new Joke" 10 || fail "Save did not close the editor"
focus_list
rows=$(last_rows)
echo "$rows" | grep -qx "$(printf '%s\tPun\tRabbit at the bar' "$NEXT")" || fail "the new joke is not listed: $(echo "$rows" | tail -3)"
pass "a joke added through the editor is listed as $NEXT"

# 1b. A box the editor raises is the editor's: owned by it and centred on
#     it; after it the editor is the active window again, with the keyboard
#     in the field at fault (it used to fall behind the main window).
box_of_editor() { # box_of_editor WHAT CAPTION
  drive wait "$2" 10 || fail "$1: no box"
  sleep 0.3
  local owner; owner=$(drive owner "$2")
  [ "$owner" = "$(printf 'Add a new Joke\tcentred')" ] || fail "$1: the box's owner and place: $owner"
}
focus_list
key ctrl+n
drive wait "Add a new Joke" 10 || fail "Ctrl+N opened no editor"
sleep 0.5
typed "first"
key alt+s
box_of_editor "unknown type" Error
shot type-box Error
key Return
drive gone Error 10 || fail "the type box stayed"
sleep 0.5
[ "$(drive active)" = "$(printf 'Add a new Joke\t142')" ] || fail "after the type box: $(drive active)"
drive settext "Add a new Joke" 142 "Pun"
drive settext "Add a new Joke" 146 "$(printf 'T%.0s' $(seq 1 255))"
key alt+s
box_of_editor "title too long" Error
key Return
drive gone Error 10 || fail "the title box stayed"
sleep 0.5
[ "$(drive active)" = "$(printf 'Add a new Joke\t146')" ] || fail "after the title box: $(drive active)"
printf 'old\r\n' >"$WORK/out.txt"
drive settext "Add a new Joke" 148 "A text to write"
menu f o
drive wait "Output to File" 10 || fail "no Output to File dialog"
sleep 0.8
xdotool type --delay 15 "$(winpath "$WORK/out.txt")"
sleep 0.3
shot output-dialog "Output to File"
key Return
box_of_editor "overwrite question" Warning
key n
drive gone Warning 10 || fail "the overwrite question stayed"
sleep 0.5
[ "$(drive active | cut -f1)" = "Add a new Joke" ] || fail "after the overwrite question: $(drive active)"
[ "$(tr -d '\r' <"$WORK/out.txt")" = "old" ] || fail "No still wrote the file"
drive press "Add a new Joke" 2
drive gone "Add a new Joke" 10 || fail "Cancel did not close the editor"
pass "the editor's boxes are its own and give it back the keyboard"

# 1c. Alt+N sorts without leaving the menu bar in menu mode; Enter on a
#     selected row opens the display, its joke shown with nothing selected.
focus_list
key alt+n
sleep 0.3
[ "$(drive menumode)" = none ] || fail "Alt+N left the menu bar in menu mode"
key alt+t
sleep 0.3
[ "$(drive menumode)" = none ] || fail "Alt+T left the menu bar in menu mode"
key alt+n
focus_list
key Return
drive wait "Tell Me a Joke" 10 || fail "Enter on a row opened no display"
sleep 0.8
[ "$(drive selection "Tell Me a Joke" 139)" = "0 0" ] || fail "the display's text is selected: $(drive selection "Tell Me a Joke" 139)"
shot display-enter "Tell Me a Joke"
drive press "Tell Me a Joke" 2
drive gone "Tell Me a Joke" 10 || fail "Close did not close the display"
pass "Alt+N and Alt+T leave no menu mode; Enter on a row shows its joke unselected"
# The last row selected again, as the steps below expect.
focus_list
last_rows >/dev/null

# 2. Its title is edited: the last row is selected, Edit Joke, the title retyped.
menu f e
drive wait "Updating a Joke" 10 || fail "Edit Joke opened no editor"
sleep 0.5
key Tab; key End; key shift+Home
typed "Hare at the bar"
key alt+s
drive gone "Updating a Joke" 10 || fail "Save did not close the editor"
rows=$(last_rows)
echo "$rows" | grep -qx "$(printf '%s\tPun\tHare at the bar' "$NEXT")" || fail "the title was not changed: $(echo "$rows" | tail -3)"
pass "the title was edited"

# 3. Deleted through the editor's Delete button.
menu f e
drive wait "Updating a Joke" 10 || fail "Edit Joke opened no editor"
sleep 0.5
drive press "Updating a Joke" 170 || fail "no Delete button"
drive gone "Updating a Joke" 10 || fail "Delete did not close the editor"
sleep 0.5
rows=$(last_rows)
echo "$rows" | grep -q "Hare at the bar" && fail "the deleted joke is still listed"
pass "the joke was deleted"

# 4. Closing with unsaved changes: No keeps the program, Yes ends it, and the
#    database files are byte for byte what they were.
menu f x
drive wait Warning 10 || fail "no question about the unsaved changes"
key n
sleep 0.5
drive wait Quipworks 2 || fail "No did not keep the program running"
kill -0 "$QWPID" 2>/dev/null || fail "the program ended after No"
menu f x
drive wait Warning 10 || fail "no question the second time"
key y
drive gone Quipworks 15 || fail "Yes did not end the program"
wait "$QWPID" 2>/dev/null; QWPID=
cmp -s "$WORK/jokes.dbf" "$WORK/orig.dbf" && cmp -s "$WORK/jokes.dbt" "$WORK/orig.dbt" ||
  fail "the database files changed without a save"
pass "unsaved changes: No keeps running, Yes exits, the files are untouched"

# 5. Two jokes typed and saved with Ctrl+S: the file holds exactly them beside the
#    old ones (SUBJ is left blank for a new joke).
start
focus_list
for t in "First typed" "Second typed"; do
  key ctrl+n
  drive wait "Add a new Joke" 10 || fail "Ctrl+N opened no editor"
  sleep 0.4
  typed "Story"; key Tab; typed "$t"; key Tab; typed "Text of $t"
  key alt+s
  drive gone "Add a new Joke" 10 || fail "Save did not close the editor"
done
key ctrl+s
sleep 1.5
"$QWDBF" dump "$DB" >"$WORK/after.jsonl" || fail "qwdbf dump after the save"
head -n "$COUNT" "$WORK/after.jsonl" | cmp -s - "$WORK/before.jsonl" || fail "the old jokes changed"
expected=$(printf '{"NUMB":%d,"TYPE":7,"SUBJ":null,"TITL":"First typed","TEXT":"Text of First typed","MEMO":""}\n{"NUMB":%d,"TYPE":7,"SUBJ":null,"TITL":"Second typed","TEXT":"Text of Second typed","MEMO":""}' "$NEXT" $(( NEXT + 1 )))
[ "$(tail -n +"$NEXT" "$WORK/after.jsonl")" = "$expected" ] || fail "the saved file holds: $(tail -n +"$NEXT" "$WORK/after.jsonl")"
pass "Save wrote exactly the two typed jokes"

# 6. Tell me a joke, then Next and Previous.
menu d t
drive wait "Tell Me a Joke" 10 || fail "Tell me a joke opened no display"
sleep 0.8
number() { drive text "Tell Me a Joke" | sed -n 's/^Joke #\([0-9]*\):.*/\1/p' | head -1; }
n0=$(number)
[ -n "$n0" ] || fail "the display shows no joke: $(drive text "Tell Me a Joke")"
shot display "Tell Me a Joke"
if [ "$n0" -ge "$(( NEXT + 1 ))" ]; then key alt+p; n1=$(number); [ "$n1" -eq $(( n0 - 1 )) ] || fail "Previous from $n0 shows $n1"
  key alt+n; n2=$(number); [ "$n2" -eq "$n0" ] || fail "Next from $n1 shows $n2"
else key alt+n; n1=$(number); [ "$n1" -eq $(( n0 + 1 )) ] || fail "Next from $n0 shows $n1"
  key alt+p; n2=$(number); [ "$n2" -eq "$n0" ] || fail "Previous from $n1 shows $n2"
fi
pass "the display told joke $n0 and stepped to $n1 and back"

# 7. Ctrl+N while the display is open opens no editor, neither from the
#    display nor from the main window.
key ctrl+n
sleep 0.8
drive wait "Add a new Joke" 1 && fail "Ctrl+N opened an editor beside the display"
drive wait "Tell Me a Joke" 1 || fail "the display went away"
focus_list
key ctrl+n
sleep 0.8
drive wait "Add a new Joke" 1 && fail "Ctrl+N in the main window opened an editor beside the display"
pass "Ctrl+N with the display open opens nothing"

# 8. Close the display (Escape), then exit without a question (all saved).
xdotool search --name "Tell Me a Joke" windowactivate 2>/dev/null
drive press "Tell Me a Joke" 2 || fail "no Close button"
drive gone "Tell Me a Joke" 10 || fail "Close did not close the display"
menu f x
drive gone Quipworks 15 || fail "the program did not end"
wait "$QWPID" 2>/dev/null; QWPID=
pass "Close and Exit"

cleanup
echo "screenshots in $SHOTS"
exit 0
