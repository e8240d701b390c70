#!/usr/bin/env bash
# End-to-end test of import and printing with the real qwdesk.exe: File >
# Import Text File through the IMPORT dialog and the real file dialogs into a
# new database, then File > Print Jokes to the PDF printer of the test CUPS
# server, whose output is read back as text.
#   output_e2e.sh WIN_BUILD_DIR OUT_DIR
set -u
. "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1" "$2"
e2e_need qwdesk.exe rollx.dll qwdrive.exe
e2e_display
e2e_cups
# A prefix of its own, as the other end-to-end tests have.
e2e_prefix
e2e_tempdir
e2e_own_documents

texts() { ls "$B/cups/text"/*.txt 2>/dev/null | wc -l; }

export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'
printf 'Type\r\nPun\r\nTitle\r\nA short one\r\nText\r\nfirst line of the joke\r\nsecond line\r\nMemo\r\nheard at work\r\n' >"$WORK/jokes.txt"
printf 'Type\nLimerick\nTitle\nSecond joke\nText\nthere once was\nMemo\nType\nOther\nTitle\nThird joke\nText\nthe end\nMemo\n' >>"$WORK/jokes.txt"

timeout 200 wine "$BIN/qwdesk.exe" >"$OUT/qwdesk.log" 2>&1 &
QWPID=$!
drive wait Quipworks 30 || fail "the main window did not appear"
sleep 1
# The keys go to the focused window: focus the main window by its caption.
read -r left top right _ < <(drive rect Quipworks)
xdotool mousemove $(( (left + right) / 2 )) $(( top + 10 )) click 1
sleep 0.5

# 1. Import: the IMPORT dialog, a new database, the text file.
menu f i
drive wait "Importing Text Files" 15 || fail "no IMPORT dialog"
sleep 0.5
import -window root "$SHOTS/import-dialog.png" 2>/dev/null
key Return
drive wait "Create Joke Database" 15 || fail "no dialog for the new database"
sleep 0.5
xdotool type --delay 15 "$(winpath "$WORK")\\imported"
import -window root "$SHOTS/create-dialog.png" 2>/dev/null
key Return
drive gone "Create Joke Database" 15 || fail "the Create dialog stayed"
drive wait "Import from Text File" 15 || fail "no dialog for the text file"
sleep 0.5
xdotool type --delay 15 "$(winpath "$WORK")\\jokes.txt"
import -window root "$SHOTS/text-file-dialog.png" 2>/dev/null
key Return
drive gone "Import from Text File" 15 || fail "the text file dialog stayed"
sleep 1
[ -f "$WORK/imported.dbf" ] && [ -f "$WORK/imported.dbt" ] || fail "no imported.dbf/.dbt: $(ls "$WORK")"
rows=$(drive rows)
expected=$(printf '1\tPun\tA short one\n2\tLimerick\tSecond joke\n3\tOther\tThird joke')
[ "$rows" = "$expected" ] || fail "the list after the import: $rows"
pass "import through the real dialogs lists the three jokes"

# 2. Print Jokes to the PDF printer.
before=$(texts)
menu f p
for i in $(seq 1 300); do [ "$(texts)" -gt "$before" ] && break; sleep 0.2; done
[ "$(texts)" -gt "$before" ] || fail "no printout arrived from Print Jokes"
printed=$(cat "$(ls "$B/cups/text"/*.txt | sort | tail -1)")
for line in "Printed by Quipworks - 555-0142" "Joke #1: A short one" "first line of the joke" \
            "Joke #2: Second joke" "there once was" "Joke #3: Third joke" "the end"; do
  grep -qF "$line" <<<"$printed" || fail "the printout lacks '$line': $printed"
done
[ "$(grep -c -- '^ *-\{20\} *$' <<<"$printed")" -ge 2 ] || fail "no dash frames around 'Joke #1: A short one': $printed"
pass "Print Jokes printed the three framed jokes"

# 3. Exit: the imported database has unsaved changes, so the program asks;
#    OK leaves without saving.
menu f x
drive wait Warning 15 || fail "no question about the unsaved import"
key Return
drive gone Quipworks 15 || fail "the window did not close"
wait "$QWPID" 2>/dev/null
QWPID=
pass "exit asks about the unsaved import"
cleanup
exit 0
