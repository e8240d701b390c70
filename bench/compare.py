#!/usr/bin/python3
"""Runs the engine's benchmarks and the same queries in SQLite on the same
generated joke table, and prints our time over SQLite's for each.

    bench/compare.py BUILD_DIR [--records N] [--dir DIR]

BUILD_DIR is a native build tree holding bench/qw_bench.  The table is
generated into DIR (a temporary folder by default) by qw_bench itself, which
also writes the records as tab-separated text; SQLite gets them from there,
into an on-disk database with the same columns.  Both sides are timed warm
(files in the OS cache), as the best of several runs.
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

TITLE = "instr(upper(titl), 'DOG') > 0"
TEXT = "instr(upper(text), 'DOG') > 0"

# benchmark name -> (what it measures, SQLite statement)
QUERIES = [
    ("BM_Open", "open the table",
     None),
    ("BM_TitleContainsTitleSort", "title contains DOG, title sort (build + count)",
     f"SELECT numb FROM jokes WHERE {TITLE} ORDER BY titl, numb"),
    ("BM_CommonTitleContainsTitleSort", "title contains THE, title sort (many rows)",
     "SELECT numb FROM jokes WHERE instr(upper(titl), 'THE') > 0 ORDER BY titl, numb"),
    ("BM_TextContainsNumberSort", "text contains DOG, number sort (reads every memo)",
     f"SELECT numb FROM jokes WHERE {TEXT} ORDER BY numb"),
    ("BM_AllTypeSort", "every joke, type sort",
     "SELECT numb FROM jokes ORDER BY type, titl, numb"),
    ("BM_LookupByNumber", "joke by number (NUMB = 40000)",
     "SELECT numb, titl FROM jokes WHERE numb = 40000"),
    ("BM_SkipToLastRow", "skip to the last row of the title query",
     f"SELECT numb FROM jokes WHERE {TITLE} ORDER BY titl, numb LIMIT 1 OFFSET ?"),
    ("BM_CountBuiltQuery", "count the rows of the title query",
     f"SELECT count(*) FROM jokes WHERE {TITLE}"),
    ("BM_NumberRange", "lowest and highest number (one pass; SQLite: its index)",
     "SELECT min(numb), max(numb) FROM jokes"),
]

FILTERED_SORTED = {"BM_TitleContainsTitleSort", "BM_CommonTitleContainsTitleSort",
                   "BM_TextContainsNumberSort", "BM_AllTypeSort"}
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def best_of(fn, runs):
    best = None
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        dt = time.perf_counter() - t0
        best = dt if best is None or dt < best else best
    return best


def load_sqlite(tsv, db):
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE jokes (numb INTEGER, type INTEGER, subj INTEGER, "
                "titl TEXT, text TEXT, memo TEXT)")
    def rows():
        with open(tsv, "rb") as f:
            for line in f:
                p = line.rstrip(b"\n").split(b"\t")
                # Titles without the blank padding the .dbf stores, as one
                # would keep them in SQLite (shorter strings favour SQLite).
                yield (int(p[0]), int(p[1]), int(p[2]),
                       p[3].decode("cp1252"),
                       p[4].decode("cp1252").replace("\\r", "\r").replace("\\n", "\n"),
                       p[5].decode("cp1252"))
    con.executemany("INSERT INTO jokes VALUES (?, ?, ?, ?, ?, ?)", rows())
    # The engine keeps an index of NUMB for lookups by number; so does SQLite.
    con.execute("CREATE INDEX jokes_numb ON jokes (numb)")
    con.commit()
    con.close()


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build = args[0]
    records = 100000
    work = None
    if "--records" in args:
        records = int(args[args.index("--records") + 1])
    if "--dir" in args:
        work = args[args.index("--dir") + 1]
    bench = os.path.join(build, "bench", "qw_bench")
    if not os.access(bench, os.X_OK):
        print(f"compare: {bench} not found; build the qw_bench target first", file=sys.stderr)
        return 1
    tmp = None
    if work is None:
        tmp = tempfile.TemporaryDirectory(prefix="qw-compare-")
        work = tmp.name
    os.makedirs(work, exist_ok=True)

    subprocess.run([bench, f"--table-dir={work}", f"--records={records}", "--generate-only"],
                   check=True)
    db = os.path.join(work, "jokes.sqlite")
    load_sqlite(os.path.join(work, "jokes.tsv"), db)

    out = subprocess.run([bench, f"--table-dir={work}", "--benchmark_format=json",
                          "--benchmark_min_time=0.5"],
                         check=True, capture_output=True, text=True).stdout
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        ours[b["name"]] = b["real_time"] * UNIT[b["time_unit"]]

    con = sqlite3.connect(db)
    con.execute("SELECT count(*) FROM jokes").fetchall()  # warm the cache
    title_rows = con.execute(f"SELECT count(*) FROM jokes WHERE {TITLE}").fetchone()[0]
    theirs = {}
    for name, _, sql in QUERIES:
        if name == "BM_Open":
            def open_db():
                c = sqlite3.connect(db)
                c.execute("SELECT numb FROM jokes LIMIT 1").fetchall()
                c.close()
            theirs[name] = best_of(open_db, 50)
        elif name == "BM_SkipToLastRow":
            theirs[name] = best_of(lambda: con.execute(sql, (title_rows - 1,)).fetchall(), 5)
        elif name == "BM_LookupByNumber":
            theirs[name] = best_of(lambda: con.execute(sql).fetchall(), 1000)
        else:
            theirs[name] = best_of(lambda: con.execute(sql).fetchall(), 5)
    con.close()

    print(f"{records} generated jokes; title query rows: {title_rows}")
    print(f"{'query':52} {'ours':>12} {'sqlite3':>12} {'ratio':>8}")
    worst = 0.0
    for name, what, _ in QUERIES:
        a, b = ours.get(name), theirs.get(name)
        if a is None or b is None:
            print(f"{what:52} {'-':>12} {'-':>12}")
            continue
        ratio = a / b
        if name in FILTERED_SORTED:
            worst = max(worst, ratio)
        print(f"{what:52} {a * 1e6:10.1f}us {b * 1e6:10.1f}us {ratio:8.3f}")
    print(f"worst ratio of the filtered, sorted queries: {worst:.3f} (target <= 1.0)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
