#!/usr/bin/env bash
# The setup program under Wine, in a prefix of its own.  Its pages, each
# looked at and screenshot (OUT_DIR/screenshots): welcome, licence, folder,
# progress, finish; the install puts every file of the package in place (the
# same files as the portable zip, the licences among them), with a Start-menu
# shortcut and an Add/Remove Programs entry that names publisher and version;
# "Run Quipworks" starts the program, whose first run copies the sample into
# Documents\Quipworks and opens that copy, and whose Save writes nothing into
# the program's folder.  The uninstaller removes what was installed and leaves
# the user's settings and databases (the copy too), and a sample the user
# saved into; a reinstall elsewhere opens the user's copy again, and a
# default database that has gone is named.
#   package_install.sh WIN_BUILD_DIR OUT_DIR
# Exit status 77 (skipped) only when makensis is not installed.
set -u
SRC=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$SRC/../.." && pwd)
. "$ROOT/tests/e2e/lib.sh"
e2e_init "$1" "$2"
PKG=$OUT/pkg
# A failure's screen is kept for people to look at.
fail() { echo "FAIL: $*" >&2; import -window root "$SHOTS/at-failure.png" 2>/dev/null; cleanup; exit 1; }

if ! command -v makensis >/dev/null 2>&1; then
  echo "SKIPPED: makensis is not installed (Debian package nsis; ./qw test installs it)"
  exit 77
fi
e2e_need qwdrive.exe helpdrive.exe
rm -rf "$SHOTS" && mkdir -p "$SHOTS"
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
LICENCES="Quipworks.txt Hunspell.txt Hunspell-MPL-1.1.txt Hunspell-LGPL-2.1.txt en_US-dictionary.txt mingw-w64-runtime.txt"
for l in $LICENCES; do expected="$expected licences/$l"; done
for help in qwdesk.hlp qwdesk.htm; do [ -f "$BIN/$help" ] && expected="$expected $help"; done
expected=$(echo $expected | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')
zipped=$(unzip -Z1 "$ZIP" | grep -v '/$' | sed 's|^Quipworks/||' | LC_ALL=C sort | tr '\n' ' ')
[ "$zipped" = "$expected" ] || { echo "FAIL: the zip holds: $zipped; expected: $expected" >&2; exit 1; }
mkdir -p "$WORK/zip" && (cd "$WORK/zip" && unzip -q "$ZIP") || { echo "FAIL: the zip does not unpack" >&2; exit 1; }
# The licences are those of Quipworks and of what it includes, as text.
grep -q "MIT License" "$WORK/zip/Quipworks/licences/Quipworks.txt" || fail "Quipworks' licence text"
grep -q "Mozilla Public License" "$WORK/zip/Quipworks/licences/Hunspell-MPL-1.1.txt" || fail "Hunspell's MPL text"
grep -q "Kevin Hendricks" "$WORK/zip/Quipworks/licences/Hunspell.txt" || fail "Hunspell's notices"
python3 - "$WORK/zip/Quipworks/licences/en_US-dictionary.txt" /usr/share/doc/hunspell-en-us/copyright <<'PY' ||
import sys
shipped = open(sys.argv[1], "rb").read().decode("utf-8").replace("\r\n", "\n")
debian = open(sys.argv[2], "rb").read().decode("utf-8")
sys.exit(0 if shipped.split("\n\n", 1)[1].rstrip("\n") == debian.rstrip("\n") else 1)
PY
  fail "the dictionary's licence is not Debian's statement of it"
pass "the portable zip holds the program, its libraries, dictionary, help, sample and licences"

# The version resources: the programs, the libraries and the setup program
# name the version common/version.h gives.
VERSION=$(sed -n 's/^#define QW_VERSION_TEXT "\(.*\)"$/\1/p' "$ROOT/common/version.h")
product_version() { strings -el "$1" | grep -A1 -x ProductVersion | sed -n 2p; }
for f in "$WORK/zip/Quipworks/qwdesk.exe" "$WORK/zip/Quipworks/rollx.dll" "$WORK/zip/Quipworks/spelledt.dll" "$SETUP"; do
  [ "$(product_version "$f")" = "$VERSION" ] || fail "$(basename "$f") has product version '$(product_version "$f")', not $VERSION"
done
pass "qwdesk.exe, rollx.dll, spelledt.dll and the setup program carry version $VERSION"

e2e_prefix

winvar() { timeout 30 wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# qwdrive's own exit status, not that of the pipe's end.
drive() { timeout 40 wine "$BIN/qwdrive.exe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
command() { timeout 30 wine "$BIN/helpdrive.exe" command QWDESK "$1" >/dev/null 2>&1; }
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
DOCS_W="$(winvar USERPROFILE)\\Documents\\Quipworks"
DOCS=$(unixpath "$DOCS_W")
PROGRAMDATA_U=$(unixpath "$(winvar ProgramData)")
PROGRAMFILES=$(winvar ProgramFiles)
[ -n "$APPDATA_U" ] && [ -n "$PROGRAMDATA_U" ] && [ -n "$PROGRAMFILES" ] || fail "the prefix's folders are unknown"
SHORTCUT=$PROGRAMDATA_U/Microsoft/Windows/Start\ Menu/Programs/Quipworks/Quipworks.lnk
SETTINGS=$APPDATA_U/Quipworks
# A run that failed half-way may have left an install behind, and a second
# install goes where the first went: start from none.
rm -rf "$SETTINGS" "$DOCS" "$(dirname "$SHORTCUT")" "$(unixpath 'C:\Joke Apps')" "$(unixpath 'C:\QW2')" \
  "$(unixpath 'C:\QW3')" "$(unixpath "$PROGRAMFILES\\Quipworks")"
[ -n "$DOCS" ] && [[ $DOCS == "$WINEPREFIX"/* ]] || fail "the prefix's Documents folder $DOCS is not inside the prefix"
# ... and the working copies of a program such a run ended by force.
TEMP_U=$(unixpath "$(winvar TEMP)")
[ -n "$TEMP_U" ] && rm -f "$TEMP_U"/qwk*.dbf "$TEMP_U"/qwk*.dbt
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

# 2. The interactive install into the default folder, page by page.
TITLE="Quipworks $VERSION Setup"
# page TEXT SHOT: the setup window shows a control with TEXT (waits up to
# 30 s); its screenshot is SHOT.png.
page() {
  local i
  for i in $(seq 1 150); do
    drive controls "$TITLE" | cut -f5 | grep -qF "$1" && break
    [ "$i" = 150 ] && fail "the setup program does not show '$1': $(drive controls "$TITLE" | cut -f5 | tr '\n' '|')"
    sleep 0.2
  done
  sleep 0.5
  local r
  r=($(drive rect "$TITLE"))
  import -window root -crop "$(( r[2] - r[0] ))x$(( r[3] - r[1] ))+${r[0]}+${r[1]}" "$SHOTS/$2.png" 2>/dev/null
  [ -s "$SHOTS/$2.png" ] || fail "no screenshot $2.png"
}
# button ID TEXT: the setup window's button ID reads TEXT; it is pressed.
button() {
  drive controls "$TITLE" | awk -F'\t' -v id="$1" -v t="$2" '$1 == id && $2 == "Button" && $5 == t { f = 1 } END { exit !f }' ||
    fail "no button '$2' on the page: $(drive controls "$TITLE" | cut -f5 | tr '\n' '|')"
  drive press "$TITLE" "$1" || fail "could not press '$2'"
}
INST_W="$PROGRAMFILES\\Quipworks"
INST=$(unixpath "$INST_W")
# The program the finish page starts runs with the setup program's
# environment: the user's own settings and folders, no test's.
unset QWDESK_INI SPELLEDT_INI QWDESK_DOCUMENTS
(exec timeout 200 wine "$SETUP" >>"$OUT/wine.log" 2>&1) &
SETUPPID=$!
page "Welcome to Quipworks Setup" setup-1-welcome
drive controls "$TITLE" | cut -f5 | grep -q "This will install Quipworks $VERSION" || fail "the welcome page does not name the version"
button 1 "&Next >"
page "License Agreement" setup-2-licence
drive controls "$TITLE" | awk -F'\t' '$2 ~ /RichEdit/' | grep -q "MIT License" || fail "the licence page does not show Quipworks' licence"
drive controls "$TITLE" | cut -f5 | grep -qx "Quipworks $VERSION" || fail "the branding text is not 'Quipworks $VERSION'"
button 1 "I &Agree"
page "Choose Install Location" setup-3-folder
drive controls "$TITLE" | awk -F'\t' '$1 == 1019' | cut -f5 | grep -qxF "$INST_W" || fail "the folder page does not offer $INST_W"
button 1 "&Install"
page "Installation Complete" setup-4-progress
button 1 "&Next >"
page "Completing Quipworks Setup" setup-5-finish
drive controls "$TITLE" | awk -F'\t' '$1 == 1203 && $3 == 1' | grep -q "Run Quipworks" ||
  fail "the finish page does not offer Run Quipworks, checked"
check_installed "$INST"
[ -f "$SHORTCUT" ] || fail "no Start-menu shortcut at $SHORTCUT"
strings -el "$SHORTCUT" | grep -qi 'quipworks\\qwdesk\.exe' ||
  strings "$SHORTCUT" | grep -qi 'quipworks\\qwdesk\.exe' || fail "the shortcut does not start qwdesk.exe"
[ "$(reg_value DisplayName)" = Quipworks ] || fail "Add/Remove Programs entry: DisplayName '$(reg_value DisplayName)'"
[ "$(reg_value Publisher)" = Quipworks ] || fail "Add/Remove Programs entry: Publisher '$(reg_value Publisher)'"
[ "$(reg_value DisplayVersion)" = "$VERSION" ] || fail "Add/Remove Programs entry: DisplayVersion '$(reg_value DisplayVersion)'"
[ "$(reg_value UninstallString)" = "\"$INST_W\\Uninstall.exe\"" ] || fail "UninstallString: $(reg_value UninstallString)"
[ "$(reg_value InstallLocation)" = "$INST_W" ] || fail "InstallLocation: $(reg_value InstallLocation)"
pass "the setup pages (screenshots in $SHOTS) installed every file into $INST_W, with a shortcut and an entry naming publisher and version $VERSION"

# 3. Finish with Run Quipworks: the first run copies the sample into
#    Documents\Quipworks, opens the copy, and its Save leaves the program's
#    folder as it was.
folder_state() { (cd "$1" && find . -type f -printf '%p %s %T@\n' | LC_ALL=C sort); }
folder_state "$INST" >"$WORK/program-before"
button 1 "&Finish"
drive wait Quipworks 30 || fail "Run Quipworks did not start the program"
wait "$SETUPPID" 2>/dev/null
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
[ "$(drive rows | head -1)" = "$(printf '1\tKnock Knock\tIndex')" ] || fail "first row of the sample: $(drive rows | head -1)"
[ "$(drive rows | wc -l)" -ge 10 ] || fail "the sample shows $(drive rows | wc -l) rows"
grep -qi "^OptDefDB=$(printf '%s' "$DOCS_W" | sed 's/\\/\\\\/g')\\\\jokes\.dbf" "$SETTINGS/qwdesk.ini" ||
  fail "the first run did not name the user's copy: $(grep -i OptDefDB "$SETTINGS/qwdesk.ini" 2>/dev/null)"
for ext in dbf dbt; do
  cmp -s "$DOCS/jokes.$ext" "$INST/sample/jokes.$ext" || fail "Documents\\Quipworks\\jokes.$ext is not the sample's copy"
done
command 104  # Save
sleep 2
timeout 30 wine taskkill /im qwdesk.exe >/dev/null 2>&1
drive gone Quipworks 20 || fail "the installed program did not close"
timeout 60 wineserver -w
folder_state "$INST" >"$WORK/program-after"
cmp -s "$WORK/program-before" "$WORK/program-after" ||
  fail "the program wrote into its folder: $(diff "$WORK/program-before" "$WORK/program-after" | head -3 | tr '\n' ' ')"
[ -f "$DOCS/jokes.dbf" ] && [ -f "$DOCS/jokes.dbt" ] || fail "the user's copy is gone after Save"
pass "Run Quipworks: the first run opened its copy in Documents\\Quipworks and Save left the program's folder alone"

# 4. The uninstaller leaves the settings and the user's own databases.
printf '[Modules]\r\nspelledt=%s\\spelledt.dll\r\n' "$INST_W" >"$SETTINGS/spelledt.ini"
cp "$SETTINGS/qwdesk.ini" "$WORK/qwdesk.ini.before"
cp "$DOCS/jokes.dbf" "$WORK/copy.dbf" && cp "$DOCS/jokes.dbt" "$WORK/copy.dbt"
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
cmp -s "$DOCS/jokes.dbf" "$WORK/copy.dbf" && cmp -s "$DOCS/jokes.dbt" "$WORK/copy.dbt" ||
  fail "the uninstall removed or changed the user's copy in Documents\\Quipworks"
pass "the uninstaller removed what it installed and left the settings and the user's databases, the copy in Documents among them"

# 4b. A silent install into another folder opens the user's copy again; a
#     default database that has gone is named in the box.
INST_W='C:\QW2'
INST=$(unixpath "$INST_W")
install_to "$INST_W"
check_installed "$INST"
(cd "$WORK" && exec timeout 100 wine "$INST/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1) &
QWPID=$!
drive wait Quipworks 30 || fail "the program installed in $INST_W did not start"
for i in $(seq 1 50); do [ -n "$(drive rows)" ] && break; sleep 0.2; done
[ "$(drive rows | head -1)" = "$(printf '1\tKnock Knock\tIndex')" ] || fail "the reinstalled program did not open the user's copy: $(drive rows | head -1)"
if drive wait Error 1; then
  import -window root "$SHOTS/unexpected-error.png" 2>/dev/null
  fail "the reinstalled program showed an error: $(drive controls Error | tr '\n' '|')"
fi
timeout 30 wine taskkill /im qwdesk.exe >/dev/null 2>&1
drive gone Quipworks 20 || fail "the program did not close"
wait "$QWPID" 2>/dev/null
mv "$DOCS/jokes.dbt" "$WORK/away.dbt"
(cd "$WORK" && exec timeout 100 wine "$INST/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1) &
QWPID=$!
drive wait Error 30 || fail "no box for the missing default database"
r=($(drive rect Error))
import -window root -crop "$(( r[2] - r[0] ))x$(( r[3] - r[1] ))+${r[0]}+${r[1]}" "$SHOTS/missing-database.png" 2>/dev/null
[[ $(drive text Error) == *"$DOCS_W\\jokes.dbt"* ]] || fail "the box does not name the missing file: $(drive text Error)"
drive press Error 2 || drive press Error 1 || fail "could not answer the box"
drive gone Error 10 || fail "the box did not close"
timeout 30 wine taskkill /im qwdesk.exe >/dev/null 2>&1
drive gone Quipworks 20 || fail "the program did not close"
wait "$QWPID" 2>/dev/null
QWPID=
timeout 60 wineserver -w
mv "$WORK/away.dbt" "$DOCS/jokes.dbt"
run_all "$INST/Uninstall.exe" /S
check_removed "$INST"
pass "a reinstall into $INST_W opens the user's copy; a missing default database is named (screenshot missing-database.png)"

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

# 7. While the program runs, a silent install over it and a silent uninstall
#    give up (exit status 2) and touch no file: a running program's files
#    stay in use, so the install would mix old and new ones and the uninstall
#    would leave files behind with no uninstaller.  Once it is closed, both
#    work.  A mark at the end of the program and its list library shows
#    whether a file was replaced.
INST_W='C:\QW3'
INST=$(unixpath "$INST_W")
install_to "$INST_W"
check_installed "$INST"
for f in qwdesk.exe rollx.dll; do printf 'old' >>"$INST/$f"; done
(cd "$WORK" && exec timeout 100 wine "$INST/qwdesk.exe" >>"$OUT/qwdesk.log" 2>&1) &
QWPID=$!
drive wait Quipworks 30 || fail "the program installed in $INST_W did not start"
# Both through a batch file, so the exit status comes back and nothing waits
# for the running program; the uninstaller runs in place (_?=).
printf '@"%s" /S /D=%s\r\n' "$(timeout 30 winepath -w "$SETUP" 2>/dev/null)" "$INST_W" >"$WORK/install.bat"
timeout 60 wine cmd /c "$(timeout 30 winepath -w "$WORK/install.bat" 2>/dev/null)" >>"$OUT/wine.log" 2>&1
status=$?
[ "$status" = 2 ] || fail "a silent install over the running program ended with status $status, not 2"
for f in qwdesk.exe rollx.dll; do
  [ "$(tail -c 3 "$INST/$f")" = old ] || fail "the install over the running program replaced $f"
done
printf '@"%s\\Uninstall.exe" /S _?=%s\r\n' "$INST_W" "$INST_W" >"$WORK/uninstall.bat"
timeout 60 wine cmd /c "$(timeout 30 winepath -w "$WORK/uninstall.bat" 2>/dev/null)" >>"$OUT/wine.log" 2>&1
status=$?
[ "$status" = 2 ] || fail "a silent uninstall of the running program ended with status $status, not 2"
for f in $expected Uninstall.exe; do
  [ -e "$INST/$f" ] || fail "the uninstall of the running program removed $f"
done
timeout 30 wine reg query "$UNINST_KEY" >/dev/null 2>&1 || fail "the uninstall of the running program removed its entry"
timeout 30 wine taskkill /im qwdesk.exe >/dev/null 2>&1
drive gone Quipworks 20 || fail "the program did not close"
wait "$QWPID" 2>/dev/null
QWPID=
timeout 60 wineserver -w
install_to "$INST_W"
check_installed "$INST"
run_all "$INST/Uninstall.exe" /S
check_removed "$INST"
[ -e "$INST" ] && fail "the program folder $INST_W is still there: $(cd "$INST" && find . | tr '\n' ' ')"
pass "with the program running, a silent install and uninstall give up and change nothing; closed, both work"

cleanup
exit 0
