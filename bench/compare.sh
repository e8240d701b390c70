#!/bin/sh
# Runs the engine's benchmarks beside the same queries in sqlite3, then whole
# qwdbf processes beside whole sqlite3 processes, and prints our time over
# sqlite3's.  Usage:
#   bench/compare.sh [BUILD_DIR] [--records N] [--dir DIR] [--runs N] [--timeout S]
#                    [--in-process | --whole]
# (BUILD_DIR defaults to build/native; qw_bench and qwdbf are built first.)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/native}
[ $# -gt 0 ] && shift
cmake --build "$build" --target qw_bench qwdbf
exec /usr/bin/python3 "$here/compare.py" "$build" "$@"
