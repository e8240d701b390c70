# The Wine set-up every end-to-end script shares, sourced by each of them:
#
#   . "$(dirname "$0")/../e2e/lib.sh"
#   e2e_init WIN_BUILD_DIR OUT_DIR [WORK_NAME]   B, BIN, OUT, SHOTS, WORK (emptied)
#   e2e_need FILE...                   fails unless each file is built (names
#                                      without a leading / are in $BIN)
#   e2e_display                        the tree's Xvfb display (fixture wine)
#   e2e_cups                           the tree's CUPS server (fixture cups)
#   e2e_prefix                         a Wine prefix of the script's own, in OUT
#   e2e_tempdir                        TEMPUNIX, the prefix's temporary folder,
#                                      emptied of working copies
#   e2e_own_documents                  the first run's copy of the sample in WORK
#
# and the helpers fail, pass, cleanup, winpath, unixpath, drive, key, typed,
# menu, shot and files_appear.  A script that has started qwdesk.exe puts its
# process id in QWPID, so cleanup ends it.

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Seconds to wait after each key: the program's answer to a key (a menu
# opening, a dialog box appearing) takes its time on a loaded machine.
E2E_KEY_DELAY=0.4

fail() { echo "FAIL: $*" >&2; cleanup; exit 1; }
pass() { echo "ok: $*"; }
cleanup() {
  [ -n "${QWPID:-}" ] && kill "$QWPID" 2>/dev/null
  # Only the script's own prefix: without one, wineserver would end the
  # server of the user's own ~/.wine.
  [ -n "${E2E_PREFIX:-}" ] && timeout 30 wineserver -k >/dev/null 2>&1
  return 0
}

# e2e_init WIN_BUILD_DIR OUT_DIR [WORK_NAME]: the Windows build tree B and its
# binaries BIN, the output folder OUT with OUT/screenshots, and an empty
# working folder OUT/WORK_NAME (default "work").
e2e_init() {
  B=$(cd "$1" && pwd) || { echo "FAIL: no build tree $1" >&2; exit 1; }
  OUT=$(mkdir -p "$2" && cd "$2" && pwd) || { echo "FAIL: cannot make $2" >&2; exit 1; }
  BIN=$B/bin
  SHOTS=$OUT/screenshots
  WORK=$OUT/${3:-work}
  mkdir -p "$SHOTS"
  rm -rf "$WORK" && mkdir -p "$WORK"
}

e2e_need() {
  local f
  for f in "$@"; do
    [[ $f == /* ]] || f=$BIN/$f
    [ -f "$f" ] || { echo "FAIL: $f is missing; build it first (qwdesk and qwdrive in the Windows tree, qwdesk_sample in the native one)" >&2; exit 1; }
  done
}

# The tree's own display, never another: with none the program would draw
# on the user's screen or on whichever display took the number since.
e2e_display() {
  local d=
  [ -f "$B/wine-display" ] && d=$(cat "$B/wine-display")
  if [ -z "$d" ] || [ ! -e "/tmp/.X11-unix/X${d#:}" ]; then
    echo "FAIL: no display; run through ctest (fixture wine)" >&2
    exit 1
  fi
  export DISPLAY=$d
}

e2e_cups() {
  [ -f "$B/cups/server" ] || { echo "FAIL: no CUPS server; run through ctest (fixture cups)" >&2; exit 1; }
  export CUPS_SERVER
  CUPS_SERVER=$(cat "$B/cups/server")
}

# A prefix of the script's own in OUT: nothing the script does changes the
# prefix the in-process tests share, and its windows get their frames drawn
# by Wine (the test display has no window manager), with the caption
# buttons in Wine's Marlett font (package fonts-wine) when it is there.
# Scripts with the same OUT share the prefix; they run one at a time.
e2e_prefix() {
  export WINEPREFIX=$OUT/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  E2E_PREFIX=$WINEPREFIX
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 240 wineboot -i >"$OUT/wineboot.log" 2>&1 || { echo "FAIL: wineboot, see $OUT/wineboot.log" >&2; exit 1; }
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    timeout 60 wineserver -w
  fi
  # Documents and the like are folders of the prefix, not links to the home
  # folder.
  "$E2E_LIB_DIR/../../cmake/wine-private-folders" "$WINEPREFIX"
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}

# The first run's copy of the sample goes into the run's own folder,
# WORK/documents, not into the prefix's Documents.
e2e_own_documents() {
  export QWDESK_DOCUMENTS
  QWDESK_DOCUMENTS=$(winpath "$WORK")'\documents'
}

# The prefix's temporary folder, where the program keeps its working copies.
# Those an earlier, interrupted run left would be offered for removal in a
# box at start-up, and the checks for left-behind copies look there: without
# the folder they could not fail, so an unknown folder fails the script.
e2e_tempdir() {
  local dir
  dir=$(timeout 30 wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
  TEMPUNIX=$(unixpath "$dir")
  [ -n "$dir" ] && [ -n "$TEMPUNIX" ] && [ -d "$TEMPUNIX" ] || fail "the temporary folder of the prefix is unknown"
  rm -f "$TEMPUNIX"/qwk*.dbf "$TEMPUNIX"/qwk*.dbt
}

winpath() { timeout 30 winepath -w "$1" 2>/dev/null; }
unixpath() { timeout 30 winepath -u "$1" 2>/dev/null; }
drive() { timeout 30 wine "$BIN/qwdrive.exe" "$@" | tr -d '\r'; }
key() { xdotool key --delay 60 "$@"; sleep "$E2E_KEY_DELAY"; }
typed() { xdotool type --delay 25 "$1"; sleep "$E2E_KEY_DELAY"; }
menu() { key alt+"$1"; key "$2"; }
# shot NAME CAPTION: the window with that caption, from the screen, into
# SHOTS/NAME.png; fails when there is no such window.
shot() {
  local r
  r=$(drive rect "$2") || return 1
  set -- "$1" $r
  [ $# -eq 5 ] || return 1
  import -window root -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" "$SHOTS/$1.png" 2>/dev/null
}
# files_appear SECONDS FILE...: waits until every file exists (the program
# pushes what it writes to the disk, which takes its time on a busy machine).
files_appear() {
  local limit=$1 i f missing
  shift
  for i in $(seq 1 $((limit * 5))); do
    missing=
    for f in "$@"; do [ -f "$f" ] || missing=1; done
    [ -z "$missing" ] && return 0
    sleep 0.2
  done
  return 1
}
