#!/usr/bin/env python3
"""Imports every real Access file of tests/data/mdb and compares it, value by value, with what
an independent reader (the npm package mdb-reader, run by node) reads from the same file.

    bench/corpus/corpus-bench.py --tool build-release/bin/quandor-import [--jobs 6]
                                 [--manifest tests/data/mdb/contents.tsv]

bench/corpus/setup.sh installs node and mdb-reader first (at the version of package-lock.json).
Not part of CI: it needs node and takes a minute; the CI test RealAccessFilesTest checks the
tables and row counts that --manifest writes from mdb-reader's reading.

It prints one line per file that is not whole, then a table: files, whole, empty (no user
table, said so), refused (with the reason), unchecked (mdb-reader cannot read the file; its
tables and row counts then come from mdbtools), values compared, values that differ. Differences of a kind known to be mdb-reader's are listed apart,
each case named, and not counted as differing:

  old-time   a date before 30.12.1899 with a time of day: mdb-reader mirrors the time (it reads
             the fraction as counting back); the import keeps Access's rule (the fraction counts
             forward), which the files' own texts of such dates confirm
  calculated a calculated column (Access 2010): mdb-reader reads the stored wrapper as the value;
             the import unwraps it as the column's result type says (only a value mdb-reader read
             as such a wrapper counts here; any other difference in the table is one)
  multivalue a multi-value column: mdb-reader cannot read it ("?")
  cp1252     a byte that code page 1252 leaves undefined: mdb-reader makes it U+FFFD, the import
             the control character Windows maps it to
"""

import argparse
import collections
import concurrent.futures
import datetime
import decimal
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "tests", "data", "mdb")
READER = os.path.join(HERE, "read-with-mdb-reader.mjs")
NUMBER = re.compile(r"-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?")


def access_files(folder):
    found = []
    for base, _, names in os.walk(folder):
        found += [os.path.join(base, n) for n in names if n.lower().endswith((".mdb", ".accdb"))]
    return sorted(found, key=lambda p: os.path.relpath(p, folder))


def imported(tool, path, work):
    target = os.path.join(work, os.path.basename(path) + ".sqlite")
    run = subprocess.run([tool, path, target], capture_output=True, text=True)
    if run.returncode != 0:
        return None, (run.stderr.strip().splitlines() or ["?"])[-1], run.stdout
    db = sqlite3.connect(f"file:{target}?mode=ro", uri=True)
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"):
        cursor = db.execute('SELECT * FROM "%s"' % name.replace('"', '""'))
        tables[name] = ([d[0] for d in cursor.description],
                        [[None if v is None else str(v) for v in row] for row in cursor])
    db.close()
    return tables, None, run.stdout


def independent(path):
    run = subprocess.run(["node", READER, path], capture_output=True, text=True)
    try:
        return json.loads(run.stdout)
    except json.JSONDecodeError:
        return {"error": (run.stderr.strip().splitlines() or ["no output"])[-1]}


def shown(name):
    return not name.lower().startswith("msys") and not name.startswith("~")


def as_number(text):
    try:
        return decimal.Decimal(text)
    except decimal.InvalidOperation:
        return None


def same_number(a, b, kind):
    x, y = as_number(a), as_number(b)
    if x is None or y is None:
        return False
    if x == y:
        return True
    # A Single is printed with its own digits by either reader: the same float is the same value.
    if kind in ("float", "double"):
        return float(a) == float(b) or (kind == "float" and abs(x - y) <= abs(y) * decimal.Decimal("1e-7"))
    return False


def old_time(a, b):
    """Both a date before 30.12.1899, the time of day mirrored (t and 24h - t)."""
    try:
        x = datetime.datetime.strptime(a, "%Y-%m-%d %H:%M:%S")
        y = datetime.datetime.strptime(b, "%Y-%m-%d %H:%M:%S")
    except ValueError:
        return False
    if x.year > 1899 or y.year > 1899 or x == y:
        return False
    seconds = lambda t: t.hour * 3600 + t.minute * 60 + t.second
    return x.date() == y.date() and (seconds(x) + seconds(y)) % 86400 == 0 or \
        abs((x - y).days) <= 1 and (seconds(x) + seconds(y)) % 86400 == 0


def extended_date(text):
    """mdb-reader's 2021.06.14 22:45:12.345678900 as the import writes it."""
    m = re.fullmatch(r"(\d{4})\.(\d\d)\.(\d\d) (\d\d:\d\d:\d\d)\.(\d{9})", text or "")
    if not m:
        return text
    fraction = m.group(5)[:7].rstrip("0")
    return f"{m.group(1)}-{m.group(2)}-{m.group(3)} {m.group(4)}" + (f".{fraction}" if fraction else "")


def wrapper_read(theirs, kind):
    """Whether mdb-reader's value is what it makes of a calculated column's stored wrapper (16
    bytes of zeros, the length, the value; a memo's header when the wrapper is a long value): the
    bytes as text, with NULs no real text holds, or the zeros as a number or a date. Other
    columns of a table with calculated columns are compared as any other."""
    if theirs is None:
        return False
    if kind in ("text", "memo"):
        return "\x00" in theirs
    if kind == "numeric":
        return True  # mdb-reader reads the wrapper's length into the digits
    return theirs in ("0", "0.0000", "1899-12-30 00:00:00")


def compare_value(mine, theirs, kind):
    """None when equal, else the kind of difference: 'differs' or a known one."""
    if kind == "datetimextended":
        theirs = extended_date(theirs)
    if kind == "repid" and mine:
        mine = mine.strip("{}").lower()
    if mine == theirs:
        return None
    if kind == "complex" and theirs == "?":
        return "multivalue"
    if mine is None or theirs is None:
        return "differs"
    if kind in ("byte", "integer", "long", "currency", "float", "double", "numeric", "bigint") \
            and same_number(mine, theirs, kind):
        return None
    if kind == "datetime" and old_time(mine, theirs):
        return "old-time"
    if kind in ("text", "memo") and "\ufffd" in theirs and len(mine) == len(theirs) and \
            all(a == b or (b == "\ufffd" and 0x80 <= ord(a) <= 0x9f) for a, b in zip(mine, theirs)):
        return "cp1252"
    return "differs"


def compare_file(tool, path, work):
    name = os.path.relpath(path, DATA) if path.startswith(DATA) else os.path.basename(path)
    ours, refusal, out = imported(tool, path, work)
    theirs = independent(path)
    result = {"file": name, "refused": refusal, "differs": [], "known": collections.Counter(),
              "values": 0, "tables": [], "reference_error": theirs.get("error")}
    if "error" in theirs:
        # The tables and row counts for the manifest from mdbtools, a third reader.
        names = subprocess.run(["mdb-tables", "-1", path], capture_output=True, text=True).stdout
        for table in filter(shown, names.splitlines()):
            count = subprocess.run(["mdb-count", path, table], capture_output=True, text=True)
            result["tables"].append((table, int(count.stdout.strip() or -1)))
        return result
    calculated = set()
    for line in out.splitlines():
        m = re.match(r"Hinweis: Die berechneten Spalten der Tabelle „(.*)“ kommen", line)
        if m:
            calculated.add(m.group(1))
    reference = [t for t in theirs["tables"] if shown(t["name"])]
    result["tables"] = [(t["name"], len(t["rows"])) for t in reference]
    if refusal:
        return result
    if [t["name"] for t in reference] != list(ours):
        result["differs"].append(f"tables: {list(ours)} / {[t['name'] for t in reference]}")
        return result
    for table in reference:
        header, rows = ours[table["name"]]
        columns = [c["name"] for c in table["columns"]]
        if header != columns:
            result["differs"].append(f"{table['name']}: columns {header} / {columns}")
            continue
        if len(rows) != len(table["rows"]):
            result["differs"].append(f"{table['name']}: {len(rows)} rows / {len(table['rows'])}")
            continue
        # Rows in the same order: both read the table's pages in order; the catalog keeps a
        # numbered key's order, so both are sorted by their first column when it is one.
        key = lambda r: [(v is None, as_number(v) if v is not None and NUMBER.fullmatch(v) else 0, v or "") for v in r]
        mine = sorted(rows, key=key)
        other = sorted(table["rows"], key=key)
        for r, (a, b) in enumerate(zip(mine, other)):
            for c, column in enumerate(table["columns"]):
                result["values"] += 1
                verdict = compare_value(a[c], b[c], column["type"])
                if verdict is None:
                    continue
                if verdict == "differs" and table["name"] in calculated and \
                        wrapper_read(b[c], column["type"]):
                    verdict = "calculated"
                if verdict == "differs":
                    result["differs"].append(
                        f"{table['name']}.{column['name']} row {r + 1}: {a[c]!r} / {b[c]!r}")
                else:
                    result["known"][verdict] += 1
                    result.setdefault("cases", []).append(
                        f"{verdict}: {table['name']}.{column['name']} {a[c]!r} / {b[c]!r}")
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--data", default=DATA)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--manifest", help="write the tables and row counts mdb-reader reads")
    parser.add_argument("--cases", action="store_true", help="list every known difference")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    files = access_files(args.data)
    with tempfile.TemporaryDirectory(prefix="qh-corpus-") as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda p: compare_file(tool, p, work), files))

    # A file without user tables is refused as such: both readers agree there is nothing.
    empty = [r for r in results if r["refused"] and not r["tables"] and "keine Tabellen" in r["refused"]]
    whole = [r for r in results if not r["refused"] and not r["differs"] and not r["reference_error"]]
    refused = [r for r in results if r["refused"] and r not in empty]
    differing = [r for r in results if r["differs"]]
    values = sum(r["values"] for r in results)
    known = sum((r["known"] for r in results), collections.Counter())
    for r in refused:
        print(f"refused  {r['file']}: {r['refused']}")
    for r in empty:
        print(f"empty    {r['file']}: {r['refused']}")
    for r in results:
        if r["reference_error"]:
            print(f"mdb-reader cannot read {r['file']}: {r['reference_error']}")
    for r in differing:
        for line in r["differs"][:10]:
            print(f"differs  {r['file']}: {line}")
    if args.cases:
        for r in results:
            for line in r.get("cases", []):
                print(f"known    {r['file']}: {line}")
    print()
    unchecked = [r for r in results if r["reference_error"] and not r["refused"]]
    print(f"{'files':>6} {'whole':>6} {'empty':>6} {'refused':>8} {'unchecked':>10} {'values':>8} "
          f"{'differ':>7}  known differences")
    print(f"{len(results):>6} {len(whole):>6} {len(empty):>6} {len(refused):>8} "
          f"{len(unchecked):>10} {values:>8} "
          f"{sum(len(r['differs']) for r in results):>7}  "
          + ", ".join(f"{k} {v}" for k, v in sorted(known.items())))
    if args.manifest:
        with open(args.manifest, "w", encoding="utf-8") as out:
            out.write("# file\ttable\trows (as mdb-reader reads them; written by "
                      "bench/corpus/corpus-bench.py --manifest)\n")
            for r in results:
                for table, rows in r["tables"]:
                    out.write(f"{r['file']}\t{table}\t{rows}\n")
                if not r["tables"]:
                    out.write(f"{r['file']}\t\t0\n")


if __name__ == "__main__":
    main()
