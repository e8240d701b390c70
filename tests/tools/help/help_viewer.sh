#!/usr/bin/env bash
# The compiled help in Wine's WinHelp viewer: Help > Index of the real
# qwdesk.exe opens the viewer on the contents topic, and a context string
# opens its topic.  Screenshots go to OUT_DIR/screenshots.
#   help_viewer.sh WIN_BUILD_DIR OUT_DIR
set -u
. "$(dirname "$0")/../../e2e/lib.sh"
e2e_init "$1" "$2"
e2e_need qwdesk.exe rollx.dll helpdrive.exe qwdesk.hlp qwdesk.htm
e2e_display
# The tree's shared prefix, where the one WinHelp viewer of the Wine server
# runs (the test runs alone, see its CMakeLists.txt); its own cleanup below
# ends the processes it started, not the server.
export WINEPREFIX=$B/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

QWPID= VIEWPID=
drive() { timeout 40 wine "$BIN/helpdrive.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# The processes of this prefix matching a pattern: the viewer and the
# program, which the tests start and must end.
procs() {
  local p
  for p in $(pgrep -f "$1"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
}
viewers() { procs 'winhlp32'; }
cleanup() {
  drive close MS_WINHELP 5 >/dev/null
  drive close QWDESK 5 >/dev/null
  [ -n "$QWPID" ] && kill "$QWPID" 2>/dev/null
  [ -n "$VIEWPID" ] && kill "$VIEWPID" 2>/dev/null
  local p i
  for p in $(viewers); do kill "$p" 2>/dev/null; done
  # The program is gone before the test ends: a later test must not find its
  # windows or its status bar's atoms on the shared server.
  for i in $(seq 1 50); do
    [ -z "$(procs 'qwdesk.exe')" ] && break
    [ "$i" = 25 ] && for p in $(procs 'qwdesk.exe'); do kill "$p" 2>/dev/null; done
    sleep 0.2
  done
}
fail() { echo "FAIL: $*" >&2; cleanup; exit 1; }
pass() { echo "ok: $*"; }

# shot NAME RECT: that part of the screen
shot() {
  set -- "$1" $2
  import -window root -crop "$(( $4 - $2 ))x$(( $5 - $3 ))+$2+$3" "$SHOTS/$1.png" 2>/dev/null
  [ -s "$SHOTS/$1.png" ] || fail "no screenshot $1.png"
}

# viewer_shows NAME TEXT...: the viewer's window is up, captioned with the
# help's own title (the main window the help file defines), its page shows
# every TEXT; the screenshot is NAME.png.  HELP_TITLE names another help's
# title.
viewer_shows() {
  local name=$1 out caption rect text t
  shift
  out=$(drive viewer 40) || fail "$name: the viewer's window did not appear"
  caption=$(echo "$out" | sed -n 1p)
  CAPTION=$caption
  rect=$(echo "$out" | sed -n 2p)
  [ "$caption" = "${HELP_TITLE:-Quipworks Help}" ] || fail "$name: the viewer's caption is '$caption'"
  text=$(drive text) || fail "$name: the viewer shows no page"
  for t in "$@"; do
    [[ $text == *"$t"* ]] || fail "$name: the page does not show '$t'; it shows: $(echo "$text" | head -5)"
  done
  sleep 0.5
  shot "$name" "$rect"
  PAGE=$text
}

cleanup  # nothing of an earlier run stays up

# 1. Help > Index of the program, started in a folder without the help: the
#    help file beside the program opens at its contents topic.
export QWDESK_INI=$(winepath -w "$WORK" 2>/dev/null)'\qwdesk.ini'
# The first run's copy of the sample goes into this run's own folder.
export QWDESK_DOCUMENTS=$(winepath -w "$WORK" 2>/dev/null)'\documents'
(cd "$WORK" && exec timeout 150 wine "$BIN/qwdesk.exe" >"$OUT/qwdesk.log" 2>&1 </dev/null) &
QWPID=$!
drive wait QWDESK 40 >/dev/null || fail "the main window did not appear"
sleep 1
drive command QWDESK 113 >/dev/null || fail "no main window to send Index to"
viewer_shows help-index "Quipworks Help" "Quipworks keeps your jokes in a joke database." \
  "The working copy and Save" "Importing a text file"
[[ $PAGE != *"Page Up, Page Down"* ]] || fail "Index shows another topic than the contents"
pass "Index opens the viewer on the contents topic (screenshot $SHOTS/help-index.png)"
drive close MS_WINHELP 10 >/dev/null || fail "the viewer did not close"
drive close QWDESK 10 >/dev/null || fail "the program did not close"
wait "$QWPID" 2>/dev/null
QWPID=

# 2. A context string through |CONTEXT: the import layout's topic.
(exec timeout 120 wine winhlp32 -i import_layout "$(winepath -w "$BIN/qwdesk.hlp" 2>/dev/null)" \
  >"$OUT/winhlp32.log" 2>&1 </dev/null) &
VIEWPID=$!
viewer_shows help-import "Importing a text file" "The layout of the file" \
  "I used to be a banker," "but I lost interest."
pass "winhlp32 -i import_layout opens the import layout (screenshot $SHOTS/help-import.png)"

# 3. The viewer's Index lists the keywords in the index's order (letters
#    without case), among them those of the import and the settings.
keywords=$(drive index 20) || fail "the viewer's Index shows no keywords"
for k in "Import Text File" "qwdesk.ini" "working copy" "Tell me a joke" "LineLen"; do
  grep -qxF "$k" <<<"$keywords" || fail "the Index lacks the keyword '$k'"
done
printf '%s\n' "$keywords" | python3 -c '
import sys
words = [w for w in sys.stdin.read().split("\n") if w]
fold = lambda s: [ord(c.lower()) if "A" <= c <= "Z" else ord(c) for c in s]
sys.exit(0 if words == sorted(words, key=fold) and len(words) == len(set(map(str.lower, words))) else 1)' ||
  fail "the Index is not in keyword order: $(echo "$keywords" | head -5 | tr '\n' ',')"
pass "the viewer's Index lists $(echo "$keywords" | wc -l) keywords in order"

# 4. A keyword of one topic jumps there (|KWDATA holds its topic offset).
drive index 20 "qwdesk.ini" >/dev/null || fail "the keyword qwdesk.ini could not be chosen in the Index"
text=$(drive text) || fail "no page after the keyword"
[[ $text == *"The settings file"* && $text == *"%APPDATA%\Quipworks\qwdesk.ini"* ]] ||
  fail "the keyword qwdesk.ini did not lead to the settings topic: $(echo "$text" | head -3)"
pass "the keyword qwdesk.ini leads to the settings topic"

# 5. Every keyword of the Index, chosen in turn, leads to the one topic whose
#    keyword it is in the help source: the viewer answers no keyword with a
#    box ("count > 1 not supported yet" for a keyword of two topics).
SRC=$(cd "$(dirname "$0")/../../.." && pwd)/docs/help/qwdesk.txt
awk '/^@topic /{t=$0; sub(/^@topic [^ ]+ /,"",t)}
     /^@keywords /{k=$0; sub(/^@keywords /,"",k); n=split(k,a,";");
                   for(i=1;i<=n;i++){w=a[i]; gsub(/^ +| +$/,"",w); print tolower(w) "\t" t}}' "$SRC" >"$WORK/expected-keywords"
# Wine's viewer stops opening its Index after some fifty times, so a fresh
# viewer takes each run of 25 keywords.
total=$(echo "$keywords" | wc -l)
: >"$WORK/walked-keywords"
drive close MS_WINHELP 10 >/dev/null || fail "the viewer did not close"
wait "$VIEWPID" 2>/dev/null
for first in $(seq 0 25 $(( total - 1 ))); do
  (exec timeout 200 wine winhlp32 "$(winepath -w "$BIN/qwdesk.hlp" 2>/dev/null)" >>"$OUT/winhlp32.log" 2>&1 </dev/null) &
  VIEWPID=$!
  drive viewer 40 >/dev/null || fail "the viewer did not open for keywords $first on"
  timeout 170 wine "$BIN/helpdrive.exe" keywords 15 "$first" 25 </dev/null 2>/dev/null >"$WORK/walked-raw"
  walk=$?
  tr -d '\r' <"$WORK/walked-raw" >>"$WORK/walked-keywords"
  [ "$walk" = 0 ] || fail "the keyword walk did not finish ($walk): $(tail -3 "$WORK/walked-keywords")"
  drive close MS_WINHELP 10 >/dev/null || fail "the viewer did not close"
  wait "$VIEWPID" 2>/dev/null
done
VIEWPID=
python3 - "$WORK/expected-keywords" "$WORK/walked-keywords" <<'PY' || fail "keywords through the viewer: $(cat "$WORK/keyword-faults")"
import sys
expected = {}
for line in open(sys.argv[1], encoding="utf-8"):
    k, t = line.rstrip("\n").split("\t", 1)
    expected.setdefault(k, set()).add(t)
walked = [l.rstrip("\n").split("\t", 1) for l in open(sys.argv[2], encoding="cp1252") if "\t" in l]
faults = []
for k, page in walked:
    titles = expected.get(k.lower())
    if titles is None:
        faults.append("%s: not a keyword of the source" % k)
    elif page.startswith("BOX:") or page == "STAYED":
        faults.append("%s: %s" % (k, page))
    elif len(titles) != 1 or page.strip() != next(iter(titles)):
        faults.append("%s: shows '%s', wanted %s" % (k, page, sorted(titles)))
if len(walked) != len(expected):
    faults.append("%d keywords walked, %d in the source" % (len(walked), len(expected)))
open(sys.argv[2].replace("walked-keywords", "keyword-faults"), "w").write("\n".join(faults))
sys.exit(1 if faults else 0)
PY
pass "each of the $(wc -l <"$WORK/walked-keywords") keywords leads to its one topic"

# 6. A context string holding the digit 0 opens its topic: the compiler
#    hashes it as the viewer does.
QWHELPC=$B/../native/tools/qwhelpc
if [ -x "$QWHELPC" ]; then
  printf '@title Zero Help\n@topic contents Contents\n@keywords contents\nSee [step zero](step0).\n@topic step0 Step zero of ten\n@keywords zero\nThe digit 0 in a context string.\n' >"$WORK/zero.txt"
  "$QWHELPC" "$WORK/zero.txt" --hlp "$WORK/zero.hlp" --htm "$WORK/zero.htm" >"$WORK/zero.log" 2>&1 ||
    fail "qwhelpc refused the help with context step0: $(cat "$WORK/zero.log")"
  (exec timeout 60 wine winhlp32 -i step0 "$(winepath -w "$WORK/zero.hlp" 2>/dev/null)" \
    >"$OUT/winhlp32-zero.log" 2>&1 </dev/null) &
  VIEWPID=$!
  HELP_TITLE="Zero Help" viewer_shows help-zero "Step zero of ten" "The digit 0 in a context string."
  pass "winhlp32 -i step0 opens the topic of the context step0"
  drive close MS_WINHELP 10 >/dev/null || fail "the viewer did not close"
  wait "$VIEWPID" 2>/dev/null
  VIEWPID=
else
  echo "FAIL: $QWHELPC is missing (the native tree builds it)" >&2
  cleanup
  exit 1
fi

cleanup
exit 0
