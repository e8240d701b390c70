#!/usr/bin/python3
"""Runs the engine's benchmarks and the same queries in SQLite on the same
generated joke table, and prints our time over SQLite's for each; then the
same again for whole processes, qwdbf beside the sqlite3 command.

    bench/compare.py BUILD_DIR [--records N] [--dir DIR] [--runs N]
                     [--timeout S] [--in-process | --whole]

BUILD_DIR is a native build tree holding bench/qw_bench and tools/qwdbf.  The
table is generated into DIR (a temporary folder by default) by qw_bench
itself, which also writes the records as tab-separated text; SQLite gets them
from there, into an on-disk database with the same columns.  Both sides are
timed warm (files in the OS cache), as the best of several runs (--runs, 5 by
default, for the whole processes).  A whole process still running after
--timeout seconds (300 by default) is stopped and shown as "> S".
--in-process or --whole runs only that half.
"""
import json
import os
import shutil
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


def run_process(argv, timeout, stdin_path=None):
    """Seconds one whole process took, or None when it ran past timeout."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        t0 = time.perf_counter()
        p = subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=timeout)
        dt = time.perf_counter() - t0
    except subprocess.TimeoutExpired:
        return None
    finally:
        if stdin_path:
            stdin.close()
    if p.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed ({p.returncode}): {p.stderr.decode(errors='replace')}")
    return dt


def best_process(argv, runs, timeout, stdin_path=None, before=None):
    """Best time of runs whole processes (before() is called untimed ahead
    of each); None when one ran past timeout."""
    best = None
    for _ in range(runs):
        if before:
            before()
        dt = run_process(argv, timeout, stdin_path)
        if dt is None:
            return None
        best = dt if best is None or dt < best else best
    return best


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


def write_inputs(work, tsv, qwdbf, table):
    """The same records as JSON Lines for qwdbf load (what qwdbf dump
    prints) and as one SQL transaction for sqlite3."""
    jsonl = os.path.join(work, "jokes.jsonl")
    with open(jsonl, "wb") as out:
        subprocess.run([qwdbf, "dump", table], stdout=out, check=True)
    sql = os.path.join(work, "jokes.sql")
    with open(tsv, "rb") as f, open(sql, "w", encoding="utf-8") as out:
        out.write("CREATE TABLE jokes (numb INTEGER, type INTEGER, subj INTEGER, "
                  "titl TEXT, text TEXT, memo TEXT);\nBEGIN;\n")
        for line in f:
            p = line.rstrip(b"\n").split(b"\t")
            text = p[4].decode("cp1252").replace("\\r", "\r").replace("\\n", "\n")
            out.write(f"INSERT INTO jokes VALUES ({int(p[0])}, {int(p[1])}, {int(p[2])}, "
                      f"{sql_text(p[3].decode('cp1252'))}, {sql_text(text)}, "
                      f"{sql_text(p[5].decode('cp1252'))});\n")
        out.write("COMMIT;\n")
    return jsonl, sql


# Whole processes: (what, qwdbf arguments after the table, sqlite3 statement,
# target ratio).  The dump prints every field of every row; so does sqlite3
# with -json.
WHOLE = [
    # One title in eight is "A ... walks into a ...": about 12,500 rows of
    # 100,000, so most of the time goes to formatting what is printed.
    ("dump --filter \"'WALKS' $ UPPER(TITL)\" --sort \"TITL + STR(NUMB, 10, 0)\"",
     ["dump", "--filter", "'WALKS' $ UPPER(TITL)", "--sort", "TITL + STR(NUMB, 10, 0)"],
     "SELECT numb, type, subj, titl, text, memo FROM jokes WHERE instr(upper(titl), 'WALKS') > 0 "
     "ORDER BY titl, numb", 0.5),
    # About 1,300 rows: mostly the scan of the titles.
    ("dump --filter \"'DOG' $ UPPER(TITL)\" --sort \"TITL + STR(NUMB, 10, 0)\"",
     ["dump", "--filter", "'DOG' $ UPPER(TITL)", "--sort", "TITL + STR(NUMB, 10, 0)"],
     "SELECT numb, type, subj, titl, text, memo FROM jokes WHERE instr(upper(titl), 'DOG') > 0 "
     "ORDER BY titl, numb", 0.5),
    ("count --filter \"'PLUMBER ENGINEER' $ UPPER(TEXT)\"",
     ["count", "--filter", "'PLUMBER ENGINEER' $ UPPER(TEXT)"],
     "SELECT count(*) FROM jokes WHERE instr(upper(text), 'PLUMBER ENGINEER') > 0", 0.5),
    ("count", ["count"], "SELECT count(*) FROM jokes", 0.5),
]


def whole_processes(work, build, records, runs, timeout):
    qwdbf = os.path.join(build, "tools", "qwdbf")
    sqlite = shutil.which("sqlite3")
    if not os.access(qwdbf, os.X_OK) or not sqlite:
        print(f"compare: {qwdbf} or the sqlite3 command missing; whole processes skipped",
              file=sys.stderr)
        return 1
    table = os.path.join(work, "jokes.dbf")
    db = os.path.join(work, "jokes.sqlite")
    jsonl, sql = write_inputs(work, os.path.join(work, "jokes.tsv"), qwdbf, table)

    con = sqlite3.connect(db)
    # Rows the dump prints; the number a count prints.
    rows = [con.execute(f"SELECT count(*) FROM ({q})" if args[0] == "dump" else q).fetchone()[0]
            for _, args, q, _ in WHOLE]
    con.close()
    results = []
    for (what, args, query, target), n in zip(WHOLE, rows):
        ours = best_process([qwdbf, args[0], table] + args[1:], runs, timeout)
        theirs = best_process([sqlite, "-json", "-readonly", db, query], runs, timeout)
        # Both sides must have found the same rows.
        out = subprocess.run([qwdbf, args[0], table] + args[1:], capture_output=True, text=True,
                             check=True).stdout
        got = len(out.splitlines()) if args[0] == "dump" else int(out)
        if got != n:
            print(f"compare: qwdbf {what} gave {got} rows, sqlite3 {n}", file=sys.stderr)
        results.append((what, n, ours, theirs, target))

    # Load: a new table (create, then load) against a new database filled by
    # one transaction of INSERTs.  The files are removed, untimed, before each.
    new_table = os.path.join(work, "load.dbf")
    new_db = os.path.join(work, "load.sqlite")

    def fresh_table():
        for name in (new_table, new_table[:-4] + ".dbt"):
            if os.path.exists(name):
                os.remove(name)
        subprocess.run([qwdbf, "create", new_table], check=True)

    def fresh_db():
        if os.path.exists(new_db):
            os.remove(new_db)

    ours = best_process([qwdbf, "load", new_table], runs, timeout, jsonl, fresh_table)
    theirs = best_process([sqlite, new_db], runs, timeout, sql, fresh_db)
    results.append((f"load of the {records} jokes (one transaction in sqlite3)", records, ours,
                    theirs, 1.0))

    print()
    print(f"whole processes, {records} generated jokes, best of {runs} runs")
    print(f"{'command':68} {'rows':>7} {'qwdbf':>11} {'sqlite3':>11} {'ratio':>7} {'target':>7}")
    missed = 0
    for what, n, a, b, target in results:
        ours_text = f"{a * 1e3:8.1f} ms" if a is not None else f"> {timeout:g} s".rjust(11)
        theirs_text = f"{b * 1e3:8.1f} ms" if b is not None else f"> {timeout:g} s".rjust(11)
        if a is not None and b is not None:
            ratio = f"{a / b:7.2f}"
            missed += a / b > target
        else:
            ratio = "    -"
            missed += 1
        print(f"{what:68} {n:7d} {ours_text} {theirs_text} {ratio:>7} {'<= ' + format(target, 'g'):>7}")
    print(f"targets missed: {missed} of {len(results)}")
    return 0


def generated(work, records):
    """True when DIR already holds a generated table of this many records
    (a --dir kept from an earlier run), so it need not be made again."""
    dbf, tsv = os.path.join(work, "jokes.dbf"), os.path.join(work, "jokes.tsv")
    if not (os.path.exists(dbf) and os.path.exists(tsv) and os.path.exists(dbf[:-4] + ".dbt")):
        return False
    with open(dbf, "rb") as f:
        header = f.read(8)
    if len(header) < 8 or int.from_bytes(header[4:8], "little") != records:
        return False
    with open(tsv, "rb") as f:
        return sum(1 for _ in f) == records


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build = args[0]
    records = 100000
    work = None
    runs = 5
    timeout = 300.0
    if "--records" in args:
        records = int(args[args.index("--records") + 1])
    if "--dir" in args:
        work = args[args.index("--dir") + 1]
    if "--runs" in args:
        runs = max(1, int(args[args.index("--runs") + 1]))
    if "--timeout" in args:
        timeout = float(args[args.index("--timeout") + 1])
    bench = os.path.join(build, "bench", "qw_bench")
    if not os.access(bench, os.X_OK):
        print(f"compare: {bench} not found; build the qw_bench target first", file=sys.stderr)
        return 1
    tmp = None
    if work is None:
        tmp = tempfile.TemporaryDirectory(prefix="qw-compare-")
        work = tmp.name
    os.makedirs(work, exist_ok=True)

    if not generated(work, records):
        subprocess.run([bench, f"--table-dir={work}", f"--records={records}", "--generate-only"],
                       check=True)
    db = os.path.join(work, "jokes.sqlite")
    load_sqlite(os.path.join(work, "jokes.tsv"), db)

    if "--whole" not in args:
        in_process(work, build, records)
    if "--in-process" not in args:
        return whole_processes(work, build, records, runs, timeout)
    return 0


def in_process(work, build, records):
    bench = os.path.join(build, "bench", "qw_bench")
    db = os.path.join(work, "jokes.sqlite")
    out = subprocess.run([bench, f"--table-dir={work}", "--benchmark_format=json",
                          "--benchmark_min_time=0.5"],
                         check=True, capture_output=True, text=True).stdout
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        if "real_time" not in b:  # a benchmark that stopped with an error
            print(f"compare: {b['name']}: {b.get('error_message', 'no time')}", file=sys.stderr)
            continue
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


if __name__ == "__main__":
    sys.exit(main())
