#!/bin/sh
# Prepares the fortune collection for the collection test: converts every
# fortune file of FORTUNE_DIR (the packages fortune-mod, fortunes and
# fortunes-min) with fortune2qw, loads the same jokes into a joke database
# with qwdbf, and writes what the program should show with them.
#   prepare.sh FORTUNE2QW QWDBF FORTUNE_DIR OUT_DIR
set -eu
conv=$1 qwdbf=$2 src=$3 out=$4
files=$(find "$src" -maxdepth 1 -type f ! -name '*.dat' ! -name '*.u8' 2>/dev/null | sort)
if [ -z "$files" ]; then
  echo "no fortune files in $src: install fortune-mod fortunes fortunes-min (./qw test does)" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
# The type names follow the program's 25 built-in ones.
# shellcheck disable=SC2086
"$conv" --import "$out/all.txt" --types "$out/all.types" --jsonl "$out/all.jsonl" --first-type 25 $files \
  >"$out/report.txt"
cat "$out/report.txt"
"$qwdbf" create "$out/jokes.dbf"
start=$(date +%s%N)
"$qwdbf" load "$out/jokes.dbf" <"$out/all.jsonl"
end=$(date +%s%N)
echo "qwdbf load: $(( (end - start) / 1000000 )) ms"
# The expected rows, worked out from the converted jokes independently of
# the engine: every joke in title order (titles blank-padded to the field's
# 254 bytes and compared byte by byte, then by number), and the jokes whose
# text holds the search word in any case, by number; those whose title holds
# a rarer word, for printing.
/usr/bin/python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
word = "COMPUTER"
jokes = [json.loads(line) for line in open(out + "/all.jsonl", encoding="utf-8")]
def title_key(j):
    return (j["TITL"].encode("cp1252").ljust(254, b" "), j["NUMB"])
with open(out + "/title_order.txt", "w") as f:
    f.writelines("%d\n" % j["NUMB"] for j in sorted(jokes, key=title_key))
with open(out + "/search_rows.txt", "w") as f:
    f.writelines("%d\n" % j["NUMB"] for j in jokes if word.encode() in j["TEXT"].encode("cp1252").upper())
# A rarer word in the titles, for printing the jokes of a search.
title_word = "BEER"
with open(out + "/print_rows.txt", "w") as f:
    f.writelines("%d\n" % j["NUMB"] for j in jokes if title_word.encode() in j["TITL"].encode("cp1252").upper())
with open(out + "/expect.txt", "w") as f:
    f.write("jokes %d\nword %s\ntitleword %s\n" % (len(jokes), word, title_word))
PY
