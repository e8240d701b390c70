#!/bin/sh
# Runs the engine's benchmarks beside the same queries in sqlite3 and prints
# our time over sqlite3's.  Usage: bench/compare.sh [BUILD_DIR] [--records N] [--dir DIR]
# (BUILD_DIR defaults to build/native; the qw_bench target is built first.)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/native}
[ $# -gt 0 ] && shift
cmake --build "$build" --target qw_bench
exec /usr/bin/python3 "$here/compare.py" "$build" "$@"
