#!/usr/bin/env bash
# End-to-end test of qwdesk.exe: started under Wine as a user would start it,
# driven with keys and clicks through the X server (xdotool), looked into with
# qwdrive.exe, and checked by the files it writes.
#   app_e2e.sh WIN_BUILD_DIR OUT_DIR
# Screenshots go to OUT_DIR/screenshots.
set -u -o pipefail
SRC=$(cd "$(dirname "$0")" && pwd)
. "$SRC/lib.sh"
e2e_init "$1" "$2"
e2e_need qwdesk.exe rollx.dll qwdrive.exe sample/jokes.dbf sample/jokes.dbt
e2e_display
e2e_prefix
e2e_tempdir
e2e_own_documents

count_records() { /usr/bin/python3 -c "import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1]))))" "$1"; }

export QWDESK_INI=$(winpath "$WORK")'\qwdesk.ini'

# The header buttons and the keyboard: after a click on a header button the
# list has the keys (Page Down moves it although the sort cleared the
# selection), and the sort column's button stays pressed when the mouse
# presses it and drags off before letting go.
check_keys_after_header_click() {
  local nx ny
  read -r _ _ nx ny < <(drive buttons | sed -n 1p)
  xdotool mousemove "$nx" "$ny" click 1
  sleep 0.5
  [ "$(drive focus)" = list ] || fail "after a click on Num the focus is on: $(drive focus)"
  [ "$(drive rows | head -1 | cut -f1)" = 1 ] || fail "Num did not list from joke 1: $(drive rows | head -1)"
  key Next
  sleep 0.3
  local first; first=$(drive rows | head -1 | cut -f1)
  [ "$first" -gt 1 ] 2>/dev/null || fail "Page Down after a click on Num did not move the list: first row $first"
  key Prior
  [ "$(drive rows | head -1 | cut -f1)" = 1 ] || fail "Page Up did not come back: $(drive rows | head -1)"
  xdotool mousemove "$nx" "$ny" mousedown 1
  sleep 0.2
  xdotool mousemove "$nx" $(( ny + 80 ))
  sleep 0.2
  [ "$(drive buttons | awk '{print $2}' | tr -d '\n')" = "100" ] || fail "Num shows released while dragged off: $(drive buttons)"
  xdotool mouseup 1
  sleep 0.3
  [ "$(drive buttons | awk '{print $2}' | tr -d '\n')" = "100" ] || fail "Num shows released after letting go off it: $(drive buttons)"
  [ "$(drive focus)" = list ] || fail "after letting go off Num the focus is on: $(drive focus)"
  pass "a header click leaves the keys to the list; the sort button stays pressed when dragged off"
}

# Starts the program on the database in its own settings file (argument 1:
# the database's Windows path, 2: a name for the settings file and the
# screenshot) and waits for its rows.
start_on() {
  local ini=$WORK/$2.ini
  printf '[QWDESK]\r\nOptDefDB=%s\r\n' "$1" >"$ini"
  QWDESK_INI=$(winpath "$ini") timeout 200 wine "$BIN/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1 &
  QWPID=$!
  drive wait Quipworks 30 || fail "the main window did not appear for $2"
  for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
}
stop_program() {
  menu f x
  drive gone Quipworks 15 || fail "the window did not close"
  wait "$QWPID" 2>/dev/null
  QWPID=
}

# Wide and negative joke numbers: every row's type and title start where the
# "Type" and "Title" buttons start, read from the screen's pixels.
check_wide_numbers() {
  local db=$WORK/wide.dbf
  /usr/bin/python3 - "$db" <<'PY' || fail "could not write the wide-number database"
import sys, dbf
t = dbf.Table(sys.argv[1], "NUMB N(10,0); TYPE N(4,0); SUBJ N(4,0); TITL C(254); TEXT M; MEMO M",
              dbf_type="db3", codepage="cp1252")
t.open(mode=dbf.READ_WRITE)
for numb, typ in ((5, 1), (1234567, 6), (42, 7), (-12, 4), (100000, 1), (7, 2)):
    t.append((numb, typ, 0, "Walnut", "A joke.", ""))
t.close()
PY
  start_on "$(winpath "$db")" wide
  [ "$(drive rows | cut -f1 | tr '\n' ' ')" = "-12 5 7 42 100000 1234567 " ] || fail "wide numbers listed as: $(drive rows | cut -f1 | tr '\n' ' ')"
  sleep 0.5
  local geometry; geometry=$(drive columns) || fail "no list geometry"
  echo "$geometry" >"$OUT/wide-geometry.txt"
  import -window root -colorspace Gray -depth 8 "$OUT/wide.pgm" 2>/dev/null || fail "no screenshot"
  local out; out=$(/usr/bin/python3 "$SRC/check_columns.py" "$OUT/wide.pgm" $geometry) || fail "columns not under their buttons: $out"
  shot wide-numbers Quipworks
  stop_program
  pass "joke numbers 1234567 and -12: every row's columns start under their buttons"
}

# The README's picture: the sample in a neutral folder, C:\Jokes.
readme_screenshot() {
  local jokes=$WINEPREFIX/drive_c/Jokes
  mkdir -p "$jokes"
  cp "$BIN/sample/jokes.dbf" "$BIN/sample/jokes.dbt" "$jokes/"
  start_on 'C:\Jokes\jokes.dbf' readme
  sleep 1
  shot readme Quipworks
  stop_program
  [ -f "$SHOTS/readme.png" ] || fail "no README screenshot"
  pass "README screenshot in $SHOTS/readme.png"
}

# 1. A first run lists the sample database, copied into the user's folder.
timeout 200 wine "$BIN/qwdesk.exe" >"$OUT/qwdesk.log" 2>&1 &
QWPID=$!
drive wait Quipworks 30 || fail "the main window did not appear"
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
rows=$(drive rows)
[ "$(echo "$rows" | head -1)" = "$(printf '1\tKnock Knock\tIndex')" ] || fail "first row of the sample: $(echo "$rows" | head -1)"
grep -qi '^OptDefDB=.*\\documents\\Quipworks\\jokes\.dbf' "$WORK/qwdesk.ini" ||
  fail "the sample's copy is not the default database: $(grep OptDefDB "$WORK/qwdesk.ini")"
cmp -s "$WORK/documents/Quipworks/jokes.dbf" "$BIN/sample/jokes.dbf" || fail "the first run's copy is not the sample"
pass "the default database (the sample's copy in Documents\\Quipworks) is listed"
sleep 0.5
shot main Quipworks
check_keys_after_header_click

# 2. The type header button sorts by type.
read -r _ _ tx ty < <(drive buttons | sed -n 2p)
xdotool mousemove "$tx" "$ty" click 1
sleep 1
[ "$(drive buttons | awk '{print $2}' | tr -d '\n')" = "010" ] || fail "the type button is not the pressed one: $(drive buttons)"
types=$(drive rows | awk -F'\t' '{print $2}' | uniq | tr '\n' ',')
[ "${types#Knock Knock,Limerick,}" != "$types" ] || fail "not in type order: $types"
[ "$(drive rows | sed -n 3p | cut -f3)" = "Pasta" ] || fail "within a type not by title: $(drive rows | sed -n 3p)"
grep -q '^Sort=110' "$WORK/qwdesk.ini" || fail "Sort was not stored"
pass "sorting by the type header button"
shot sorted Quipworks

# 2b. Alt+T (an accelerator) sorts by title; End in the list shows its last rows.
key alt+t
sleep 0.5
[ "$(drive buttons | awk '{print $2}' | tr -d '\n')" = "001" ] || fail "Alt+T did not press the title button: $(drive buttons)"
drive rows | cut -f3 | LC_ALL=C sort -c || fail "not in title order: $(drive rows | cut -f3 | tr '\n' ',')"
[ "$(drive rows | head -1 | cut -f3)" = "Clock Repair" ] || fail "first title: $(drive rows | head -1)"
read -r _ _ lx ly < <(drive buttons | sed -n 1p)
xdotool mousemove "$lx" $(( ly + 40 )) click 1
sleep 0.3
key End
sleep 0.5
[ "$(drive rows | tail -1 | cut -f3)" = "Walnut" ] || fail "End did not reach the last row: $(drive rows | tail -1)"
pass "Alt+T sorts by title, End shows the last row"

# 3. Save As to a name without extension writes both files.
menu f v
drive wait "Save Joke Database As" 15 || fail "no Save As dialog"
sleep 0.5
xdotool type --delay 15 "$(winpath "$WORK")\\saved"
key Return
drive gone "Save Joke Database As" 15 || fail "the Save As dialog stayed"
files_appear 20 "$WORK/saved.dbf" "$WORK/saved.dbt" || fail "Save As did not write saved.dbf and saved.dbt: $(ls "$WORK")"
[ "$(count_records "$WORK/saved.dbf")" = 34 ] || fail "saved.dbf does not hold the 34 jokes"
pass "Save As wrote saved.dbf and saved.dbt with every joke"

# 4. New Database through the real dialog: an empty list.
menu f d
drive wait "Create Joke Database" 15 || fail "no Create dialog"
sleep 0.5
xdotool type --delay 15 "$(winpath "$WORK")\\fresh"
key Return
drive gone "Create Joke Database" 15 || fail "the Create dialog stayed"
files_appear 20 "$WORK/fresh.dbf" "$WORK/fresh.dbt" || fail "New Database wrote no fresh.dbf/.dbt"
for i in $(seq 1 50); do [ -z "$(drive rows)" ] && break; sleep 0.2; done
[ -z "$(drive rows)" ] || fail "the new database is not empty: $(drive rows | head -2)"
pass "New Database created and opened fresh.dbf"

# 5. Open through the real file dialog.
menu f o
drive wait "Open Joke Database" 15 || fail "no Open dialog"
sleep 0.5
shot open-dialog "Open Joke Database"
xdotool type --delay 15 "$(winpath "$WORK")\\saved.dbf"
key Return
drive gone "Open Joke Database" 15 || fail "the Open dialog stayed"
sleep 0.5
[ "$(drive rows | wc -l)" -ge 10 ] || fail "the opened database shows no rows"
# The title order chosen before stays for the opened database.
[ "$(drive rows | head -1 | cut -f3)" = "Clock Repair" ] || fail "unexpected first row after Open: $(drive rows | head -1)"
pass "Open through the file dialog lists saved.dbf"

# 6. Exit closes the window (nothing unsaved: no question) and removes the working copy.
menu f x
drive gone Quipworks 15 || fail "the window did not close"
wait "$QWPID" 2>/dev/null
QWPID=
if ls "$TEMPUNIX"/qwk*.dbf >/dev/null 2>&1; then fail "a working copy was left behind"; fi
pass "Exit closed the program and removed its working copy"

check_wide_numbers
readme_screenshot

# 7. The list library is loaded from the program's own folder only: a program
#    folder without rollx.dll refuses to start with text 31, even when the
#    current folder holds one.
mkdir -p "$WORK/alone"
cp "$BIN/qwdesk.exe" "$WORK/alone/"
(cd "$BIN" && exec timeout 100 wine "$WORK/alone/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1) &
QWPID=$!
drive wait Error 30 || fail "no error box without rollx.dll beside the program"
msg=$(drive text Error)
[[ $msg == *"Unable to load rollx.dll.  Try exiting other applications and try again."* ]] || fail "error box text: $msg"
shot no-rollx Error
key Return
for i in $(seq 1 50); do kill -0 "$QWPID" 2>/dev/null || break; sleep 0.2; done
kill -0 "$QWPID" 2>/dev/null && fail "the program did not end after the error"
QWPID=
if ls "$TEMPUNIX"/qwk*.dbf >/dev/null 2>&1; then fail "a working copy was left behind after the error"; fi
pass "rollx.dll beside the program only: error 31 and a clean end"

cleanup
echo "screenshots in $SHOTS"
exit 0
