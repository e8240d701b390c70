#!/usr/bin/env bash
# wine_env_display_race.sh WINE_ENV OUT_DIR
# Two trees that start their displays at the same moment pick the same free
# number; one server gets the display's lock and the other fails.  Here the
# first server cmake/wine-env starts loses that race to a server it did not
# start (another tree's, started by a stand-in for Xvfb), and the tree must
# not take that display for its own: it goes on to the next number, on a
# server of its own.  Wine itself is stood in for: only the display counts.
set -u
WINE_ENV=$1
T=$(mkdir -p "$2" && cd "$2" && pwd)
REAL_XVFB=$(command -v Xvfb) || { echo "FAIL: no Xvfb" >&2; exit 1; }
rm -rf "$T/tree" "$T/stubs" && mkdir -p "$T/tree" "$T/stubs"
rm -f "$T/other.pid" "$T/other.display" "$T/first-call"

for tool in wine wineserver wineboot; do
  printf '#!/bin/sh\nexit 0\n' >"$T/stubs/$tool"
  chmod +x "$T/stubs/$tool"
done
# The stand-in Xvfb: its first call starts the other tree's server on the
# same display, waits until that one listens, then fails as Xvfb does on a
# display another server holds; later calls are the real Xvfb.
cat >"$T/stubs/Xvfb" <<STUB
#!/usr/bin/env bash
if [ ! -e "$T/first-call" ]; then
  : >"$T/first-call"
  n=\${1#:}
  setsid "$REAL_XVFB" "\$@" >/dev/null 2>&1 </dev/null &
  echo \$! >"$T/other.pid"
  echo ":\$n" >"$T/other.display"
  for i in \$(seq 1 50); do [ -e /tmp/.X11-unix/X\$n ] && break; sleep 0.1; done
  sleep 1
  echo "Server is already active for display \$n" >&2
  exit 1
fi
exec "$REAL_XVFB" "\$@"
STUB
chmod +x "$T/stubs/Xvfb"

finish() {
  PATH=$T/stubs:$PATH "$WINE_ENV" stop "$T/tree" >/dev/null 2>&1
  [ -f "$T/other.pid" ] && kill "$(cat "$T/other.pid")" 2>/dev/null
  return 0
}
fail() { echo "FAIL: $*" >&2; finish; exit 1; }

PATH=$T/stubs:$PATH "$WINE_ENV" start "$T/tree" || fail "wine-env start failed"
[ -f "$T/other.display" ] || fail "the stand-in Xvfb was not called"
mine=$(cat "$T/tree/wine-display" 2>/dev/null)
other=$(cat "$T/other.display")
[ -n "$mine" ] || fail "no display recorded"
[ "$mine" != "$other" ] || fail "the tree took display $other, whose server another tree started"
pid=$(cat "$T/tree/xvfb.pid" 2>/dev/null)
kill -0 "$pid" 2>/dev/null || fail "the tree's own server ($pid) is not running"
lock=$(tr -dc 0-9 <"/tmp/.X${mine#:}-lock" 2>/dev/null)
[ "$lock" = "$pid" ] || fail "display $mine is held by process $lock, not by the tree's server $pid"
echo "ok: the other tree's server has $other, this tree's has $mine"
finish
exit 0
