#!/usr/bin/env bash
# qwdesk_rc_inputs.sh WIN_BUILD_DIR
# windres tells the build nothing of what a resource script includes, so
# every object compiled from resources/qwdesk.rc, in whichever folder, must
# name the scripts, headers and bitmaps it includes as its inputs: else a
# changed string table or bitmap leaves the program or a test with the old
# one.  Asks ninja for the inputs of each such object.
set -u
B=$1
objects=$(ninja -C "$B" -t targets all 2>/dev/null | grep -o '^[^:]*/qwdesk\.rc\.res' | sort -u)
[ -n "$objects" ] || { echo "FAIL: no object of qwdesk.rc in $B" >&2; exit 1; }
bad=0
for o in $objects; do
  inputs=$(ninja -C "$B" -t query "$o" 2>/dev/null)
  for f in resources/strings_output.rc resources/dialogs.rc resources/spinbutton.bmp common/version.h; do
    if ! grep -q "/$f\$" <<<"$inputs"; then
      echo "FAIL: $o is not compiled again when $f changes" >&2
      bad=1
    fi
  done
done
[ $bad -eq 0 ] || exit 1
echo "ok: $(wc -w <<<"$objects") objects of qwdesk.rc name what it includes"
