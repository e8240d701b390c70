#!/usr/bin/env bash
# The setup program under Wine, in a prefix of its own: a silent install puts
# every file of the package in place (the same files as the portable zip), with
# a Start-menu shortcut and an Add/Remove Programs entry; the installed program
# starts and lists its sample; the uninstaller removes what was installed and
# leaves the user's settings and databases, and a sample the user saved into.
#   package_install.sh WIN_BUILD_DIR OUT_DIR
# Exit status 77 (skipped) only when makensis is not installed.
set -u
SRC=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$SRC/../.." && pwd)
. "$ROOT/tests/e2e/lib.sh"
e2e_init "$1" "$2"
PKG=$OUT/pkg

if ! command -v makensis >/dev/null 2>&1; then
  echo "SKIPPED: makensis is not installed (Debian package nsis; ./qw test installs it)"
  exit 77
fi
e2e_need qwdrive.exe
e2e_display

# 1. The package, from the binaries of this tree.
"$ROOT/installer/make-package" "$BIN" "$PKG" >"$OUT/make-package.log" 2>&1 ||
  { cat "$OUT/make-package.log" >&2; echo "FAIL: make-package" >&2; exit 1; }
SETUP=$PKG/QuipworksSetup.exe
ZIP=$PKG/Quipworks-portable.zip
[ -f "$SETUP" ] && [ -f "$ZIP" ] || { echo "FAIL: no setup program or zip in $PKG" >&2; exit 1; }

# What the package must hold: the program, its libraries, the dictionary,
# the sample, and each help file that has been built.
expected="dict/en_US.aff dict/en_US.dic qwdesk.exe rollx.dll sample/jokes.dbf sample/jokes.dbt spelledt.dll"
for help in qwdesk.hlp qwdesk.htm; do [ -f "$BIN/$help" ] && expected="$expected $help"; done
expected=$(echo $expected | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')
zipped=$(unzip -Z1 "$ZIP" | grep -v '/$' | sed 's|^Quipworks/||' | LC_ALL=C sort | tr '\n' ' ')
[ "$zipped" = "$expected" ] || { echo "FAIL: the zip holds: $zipped; expected: $expected" >&2; exit 1; }
mkdir -p "$WORK/zip" && (cd "$WORK/zip" && unzip -q "$ZIP") || { echo "FAIL: the zip does not unpack" >&2; exit 1; }
pass "the portable zip holds the program, its libraries, dictionary, help and sample"

e2e_prefix

winvar() { timeout 30 wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# Runs a program of the prefix and waits until every process of the prefix
# has ended: the uninstaller copies itself to the temporary folder, starts
# that copy and returns at once.
run_all() { timeout 120 wine "$@" >>"$OUT/wine.log" 2>&1; timeout 120 wineserver -w; }
# install_to FOLDER: the silent install into a chosen folder.  /D= takes the
# rest of the command line, spaces and all, unquoted; wine would quote an
# argument with a space in it, so the line goes through a batch file.
install_to() {
  printf '@"%s" /S /D=%s\r\n' "$(timeout 30 winepath -w "$SETUP" 2>/dev/null)" "$1" >"$WORK/install.bat"
  run_all cmd /c "$(timeout 30 winepath -w "$WORK/install.bat" 2>/dev/null)"
}
UNINST_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quipworks'
reg_value() { timeout 30 wine reg query "$UNINST_KEY" /v "$1" 2>/dev/null | tr -d '\r' | awk -v k="$1" '$1 == k { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

APPDATA_U=$(unixpath "$(winvar APPDATA)")
PROGRAMDATA_U=$(unixpath "$(winvar ProgramData)")
PROGRAMFILES=$(winvar ProgramFiles)
[ -n "$APPDATA_U" ] && [ -n "$PROGRAMDATA_U" ] && [ -n "$PROGRAMFILES" ] || fail "the prefix's folders are unknown"
SHORTCUT=$PROGRAMDATA_U/Microsoft/Windows/Start\ Menu/Programs/Quipworks/Quipworks.lnk
SETTINGS=$APPDATA_U/Quipworks
# A run that failed half-way may have left an install behind, and a second
# install goes where the first went: start from none.
rm -rf "$SETTINGS" "$(dirname "$SHORTCUT")" "$(unixpath 'C:\Joke Apps')" "$(unixpath "$PROGRAMFILES\\Quipworks")"
timeout 30 wine reg delete "$UNINST_KEY" /f >/dev/null 2>&1
timeout 30 wine reg delete 'HKLM\Software\Quipworks' /f >/dev/null 2>&1

# check_installed DIR: every packaged file is there, as in the zip.
check_installed() {
  local dir=$1 f
  for f in $expected; do
    cmp -s "$dir/$f" "$WORK/zip/Quipworks/$f" || fail "$f is missing from $dir or differs from the zip's"
  done
  [ -f "$dir/Uninstall.exe" ] || fail "no Uninstall.exe in $dir"
}
# check_removed DIR [KEPT...]: no packaged file but those KEPT, no
# uninstaller, no shortcut, no entry.
check_removed() {
  local dir=$1 f; shift
  for f in $expected Uninstall.exe; do
    [[ " $* " == *" $f "* ]] && continue
    [ -e "$dir/$f" ] && fail "$f is still in $dir after the uninstall"
  done
  [ -e "$dir/dict" ] && fail "the dict folder is still there"
  [ -e "$SHORTCUT" ] && fail "the Start-menu shortcut is still there"
  timeout 30 wine reg query "$UNINST_KEY" >/dev/null 2>&1 && fail "the Add/Remove Programs entry is still there"
  return 0
}

# 2. The silent install into the default folder.
INST_W="$PROGRAMFILES\\Quipworks"
INST=$(unixpath "$INST_W")
run_all "$SETUP" /S
check_installed "$INST"
[ -f "$SHORTCUT" ] || fail "no Start-menu shortcut at $SHORTCUT"
strings -el "$SHORTCUT" | grep -qi 'quipworks\\qwdesk\.exe' ||
  strings "$SHORTCUT" | grep -qi 'quipworks\\qwdesk\.exe' || fail "the shortcut does not start qwdesk.exe"
[ "$(reg_value DisplayName)" = Quipworks ] || fail "Add/Remove Programs entry: DisplayName '$(reg_value DisplayName)'"
[ "$(reg_value UninstallString)" = "\"$INST_W\\Uninstall.exe\"" ] || fail "UninstallString: $(reg_value UninstallString)"
[ "$(reg_value InstallLocation)" = "$INST_W" ] || fail "InstallLocation: $(reg_value InstallLocation)"
pass "the silent install put every file into $INST_W, with a shortcut and an Add/Remove Programs entry"

# 3. The installed program's first run opens the installed sample.
unset QWDESK_INI SPELLEDT_INI
(cd "$WORK" && exec timeout 100 wine "$INST/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1) &
QWPID=$!
drive wait Quipworks 30 || fail "the installed program's window did not appear"
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
[ "$(drive rows | head -1)" = "$(printf '1\tKnock Knock\tIndex')" ] || fail "first row of the installed sample: $(drive rows | head -1)"
[ "$(drive rows | wc -l)" -ge 10 ] || fail "the installed sample shows $(drive rows | wc -l) rows"
timeout 30 wine taskkill /im qwdesk.exe >/dev/null 2>&1
drive gone Quipworks 20 || fail "the installed program did not close"
wait "$QWPID" 2>/dev/null
QWPID=
timeout 60 wineserver -w
grep -qi "^OptDefDB=$(printf '%s' "$INST_W" | sed 's/\\/\\\\/g')\\\\sample\\\\jokes\.dbf" "$SETTINGS/qwdesk.ini" ||
  fail "the first run did not name the installed sample: $(grep -i OptDefDB "$SETTINGS/qwdesk.ini" 2>/dev/null)"
pass "the installed program starts and lists the installed sample"

# 4. The uninstaller leaves the settings and the user's own databases.
printf '[Modules]\r\nspelledt=%s\\spelledt.dll\r\n' "$INST_W" >"$SETTINGS/spelledt.ini"
cp "$SETTINGS/qwdesk.ini" "$WORK/qwdesk.ini.before"
cp "$INST/sample/jokes.dbf" "$INST/mine.dbf" && cp "$INST/sample/jokes.dbt" "$INST/mine.dbt"
cp "$INST/sample/jokes.dbf" "$INST/sample/mine.dbf" && cp "$INST/sample/jokes.dbt" "$INST/sample/mine.dbt"
run_all "$INST/Uninstall.exe" /S
check_removed "$INST"
[ -e "$INST/sample/jokes.dbf" ] || [ -e "$INST/sample/jokes.dbt" ] && fail "the unchanged sample was not removed"
cmp -s "$SETTINGS/qwdesk.ini" "$WORK/qwdesk.ini.before" || fail "the uninstall changed or removed qwdesk.ini"
[ -f "$SETTINGS/spelledt.ini" ] || fail "the uninstall removed spelledt.ini"
for f in mine.dbf mine.dbt sample/mine.dbf sample/mine.dbt; do
  cmp -s "$INST/$f" "$WORK/zip/Quipworks/sample/jokes.${f##*.}" || fail "the uninstall removed or changed the user's $f"
done
pass "the uninstaller removed what it installed and left the settings and the user's databases"

# 5. A chosen folder (with a space in its name); a sample the user saved
#    into survives a second install over it and the uninstall.
INST_W='C:\Joke Apps\Quipworks'
INST=$(unixpath "$INST_W")
install_to "$INST_W"
check_installed "$INST"
[ "$(reg_value InstallLocation)" = "$INST_W" ] || fail "InstallLocation after /D: $(reg_value InstallLocation)"
# As Save does: a new .dbf renamed over the old one.  Its .dbt stays the
# installed file, and must stay too: the table is kept whole.
python3 - "$INST/sample/jokes.dbf" <<'PY' || fail "could not save into the sample"
import os, sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[1] + ".new", "wb").write(data + b"\x1a")
os.replace(sys.argv[1] + ".new", sys.argv[1])
PY
cp "$INST/sample/jokes.dbf" "$WORK/saved.dbf" && cp "$INST/sample/jokes.dbt" "$WORK/saved.dbt"
install_to "$INST_W"
cmp -s "$INST/sample/jokes.dbf" "$WORK/saved.dbf" && cmp -s "$INST/sample/jokes.dbt" "$WORK/saved.dbt" ||
  fail "a second install wrote over the sample the user saved into"
run_all "$INST/Uninstall.exe" /S
check_removed "$INST" sample/jokes.dbf sample/jokes.dbt
cmp -s "$INST/sample/jokes.dbf" "$WORK/saved.dbf" && cmp -s "$INST/sample/jokes.dbt" "$WORK/saved.dbt" ||
  fail "the uninstall removed the sample the user saved into"
pass "install into $INST_W; a saved-into sample survives a reinstall and the uninstall"

# 6. With nothing of the user's in it, the uninstall removes the folder itself.
INST_W='C:\Joke Apps\Bare'
INST=$(unixpath "$INST_W")
install_to "$INST_W"
check_installed "$INST"
run_all "$INST/Uninstall.exe" /S
check_removed "$INST"
[ -e "$INST" ] && fail "the program folder $INST_W is still there: $(cd "$INST" && find . | tr '\n' ' ')"
pass "an uninstall with nothing of the user's left removes the program folder"

cleanup
exit 0
