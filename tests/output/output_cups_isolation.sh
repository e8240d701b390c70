#!/usr/bin/env bash
# The test printer of one tree (cmake/cups-env) keeps its printouts to
# itself while another tree's printer prints at the same time: a second
# server, as another tree would start it, and this tree's server each get
# a few marked pages; every page must come out as text in its own tree's
# text folder and in no other.
#   output_cups_isolation.sh WIN_BUILD_DIR OUT_DIR
set -u
B=$(cd "$1" && pwd)
OUT=$(mkdir -p "$2" && cd "$2" && pwd)
SRC=$(cd "$(dirname "$0")/../.." && pwd)
CUPS_ENV=$SRC/cmake/cups-env
OTHER=$OUT/other-tree/cups
command -v lp >/dev/null || PATH=$PATH:/usr/bin:/usr/sbin

fail() { echo "FAIL: $*" >&2; "$CUPS_ENV" stop "$OTHER"; exit 1; }
[ -f "$B/cups/server" ] || { echo "FAIL: no CUPS server; run through ctest (fixture cups)" >&2; exit 1; }
MINE=$(cat "$B/cups/server")

"$CUPS_ENV" start "$OTHER" >"$OUT/other-cups.log" 2>&1 || fail "the second server did not start: $(cat "$OUT/other-cups.log")"
THEIRS=$(cat "$OTHER/server")

# print SERVER MARK: one PostScript page that says MARK.
print() {
  printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (%s) show showpage\n' "$2" >"$OUT/$2.ps"
  CUPS_SERVER=$1 lp -d QwPDF "$OUT/$2.ps" >/dev/null || fail "lp refused $2"
}
# Marks unique to this run, so an earlier run's texts cannot answer.
run=$$-$(date +%s)
marks_mine= marks_theirs=
for i in 1 2 3; do
  print "$MINE" "mine$i-$run"; marks_mine="$marks_mine mine$i-$run"
  print "$THEIRS" "theirs$i-$run"; marks_theirs="$marks_theirs theirs$i-$run"
done

# arrived FOLDER MARK: a text in FOLDER holds MARK.
arrived() { grep -lqs -- "$2" "$1"/*.txt; }
for i in $(seq 1 600); do
  all=1
  for m in $marks_mine; do arrived "$B/cups/text" "$m" || all=; done
  for m in $marks_theirs; do arrived "$OTHER/text" "$m" || all=; done
  [ -n "$all" ] && break
  sleep 0.1
done
for m in $marks_mine; do
  arrived "$B/cups/text" "$m" || fail "$m, printed in this tree, did not arrive here"
  arrived "$OTHER/text" "$m" && fail "$m, printed in this tree, arrived in the other tree"
done
for m in $marks_theirs; do
  arrived "$OTHER/text" "$m" || fail "$m, printed in the other tree, did not arrive there"
  arrived "$B/cups/text" "$m" && fail "$m, printed in the other tree, arrived in this tree"
done
echo "ok: three pages each way arrived in their own tree only"

conf=$(grep -l -- "$OTHER" /etc/cups/cups-pdf-*.conf 2>/dev/null)
"$CUPS_ENV" stop "$OTHER"
[ -n "$conf" ] || { echo "FAIL: the second server's printer has no cups-pdf configuration of its own" >&2; exit 1; }
[ ! -e "$conf" ] || { echo "FAIL: $conf is left behind after the server stopped" >&2; exit 1; }
echo "ok: the second server's printer configuration went with it"
exit 0
