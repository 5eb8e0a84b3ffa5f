#!/usr/bin/env python3
"""Damages copies of the Access samples and runs quandor-import on each.

    tools/fuzz/fuzz-import.py --tool build-release/bin/quandor-import [--count 2500] [--seed 1]
                              [--jobs 6] [--kinds bitflip,memo-header,...]
                              [--samples nwind.mdb,jackcess/calcFieldTestV2010.accdb,...]

Every damaged copy is made from one sample of tests/data/mdb (the four beside the jackcess
folder unless --samples names others) by one recipe:

  bitflip       one bit of the file flipped
  byte          one byte set to a value
  truncate      the file cut off, at a page boundary or anywhere
  zero-page     one page set to zeros
  swap-pages    two pages exchanged
  copy-page     one page written over another
  table-list    a byte of a row (or of the row offsets) of the table list, MSysObjects
  row-bytes     a byte of a row (or of the row offsets) of a data page of a user table
  memo-header   a byte of the 12-byte header of a memo or OLE value (length, page pointer)
  memo-chain    a byte of the next-row pointer at the start of a row of a long value's chain
  column-type   the kind of a column of a user table set to another fixed kind (a date read as a
                byte), in its definition
  column-length the length of a fixed column of a user table set to 0, 1 or another kind's
  column-swap   the numbers, or the lengths, of two columns of a user table exchanged
  column-offset the place in the row of a fixed column of a user table moved by a few bytes or
                by its length, in its definition
  column-flags  one bit of the flags of a column of a user table (fixed, nullable, numbered…)
  usage-map     a table's pointer to its map of pages moved by a row, or a byte of that map
  shared-memo   the header of one memo or OLE value copied over another's: two values reach the
                same data
  page-count    a data page of a table taken out of its map of pages, and the row count of the
                table's definition lowered by the rows on that page, to match

Each run is sorted into:

  crash         ended by a signal, or a sanitizer report on standard error
  hang          did not end within --timeout seconds
  memory        went past --memory MB (address space, or RSS under a sanitizer)
  refused       exit code 1 with a German message: the file was refused
  identical     exit code 0, the catalog matches the import of the undamaged sample
  different     exit code 0, the catalog differs, in one of three ways:
    changed     a value (or a table or column name) came over with other bytes, none lost:
                damage to the contents themselves, which no reader can tell from a text
    null        a value came over as NULL, or a NULL as a value: a flip of a row's null mask
                at a fixed-size column (a NULL of a text or other variable column holds no
                bytes, so that flip is refused), or a column count lowered so that the row
                reads like one written before its last columns were added; no reader can tell
                either
    lost        rows or tables missing, or a text cut short or empty: data lost without a word

The recipes of every crash, hang, memory, lost and null run are printed, so that they can
become regression cases (or, for null, be checked to be a flip of a null mask). Not part of CI: it takes minutes and needs python3.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import resource
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile

SAMPLES = ["nwind.mdb", "jet3_test.mdb", "DateTestDatabase.mdb", "longtext.accdb"]
KINDS = ["bitflip", "byte", "truncate", "zero-page", "swap-pages", "copy-page", "table-list",
         "row-bytes", "memo-header", "memo-chain", "column-type", "column-length", "column-swap",
         "column-offset", "column-flags", "usage-map", "shared-memo", "page-count"]
FIXED_LENGTHS = {1: 0, 2: 1, 3: 2, 4: 4, 5: 8, 6: 4, 7: 8, 8: 8, 15: 16, 16: 17}
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_DIR = os.path.join(HERE, "..", "..", "tests", "data", "mdb")
CATALOG_PAGE = 2


class Layout:
    """What the recipes aim at: the pages of a sample and the places of its rows."""

    def __init__(self, data):
        self.jet3 = data[0x14] == 0
        self.page = 2048 if self.jet3 else 4096
        self.pages = len(data) // self.page
        self.row_count_at = 8 if self.jet3 else 12
        self.catalog_rows = []   # (start, end) of the table list's rows and row offsets
        self.user_rows = []      # the same for the other data pages
        self.memo_headers = []   # offsets of what look like memo/OLE headers
        self.chain_rows = []     # offsets of rows that a long value header points at
        self.long_value_headers = []  # the memo headers that point at a page of long values
        rows_of = {}
        live_of = {}            # live rows on each data page
        owner_of = {}           # the table that owns each data page
        for number in range(1, self.pages):
            base = number * self.page
            page = data[base:base + self.page]
            if page[0] != 0x01:
                continue
            owner = struct.unpack_from("<I", page, 4)[0]
            count = struct.unpack_from("<H", page, self.row_count_at)[0]
            if count == 0 or self.row_count_at + 2 + 2 * count > self.page:
                continue
            offsets = [struct.unpack_from("<H", page, self.row_count_at + 2 + 2 * i)[0] & 0x1fff
                       for i in range(count)]
            raw = [struct.unpack_from("<H", page, self.row_count_at + 2 + 2 * i)[0]
                   for i in range(count)]
            live_of[number] = sum(1 for r in raw if not r & 0x4000)
            owner_of[number] = owner
            spans = []
            for i, start in enumerate(offsets):
                end = self.page if i == 0 else offsets[i - 1]
                if self.row_count_at < start < end <= self.page:
                    spans.append((base + start, base + end))
            rows_of[number] = spans
            places = [(base + self.row_count_at, base + self.row_count_at + 2 + 2 * count)]
            places += spans
            (self.catalog_rows if owner == CATALOG_PAGE else self.user_rows).extend(places)
        # A memo or OLE header: a length with the kind in its two top bits, then a pointer
        # to a row of a data page.
        for number, spans in rows_of.items():
            for start, end in spans:
                for at in range(start, end - 12):
                    word, pointer = struct.unpack_from("<II", data, at)
                    kind, length = word & 0xc0000000, word & 0x3fffffff
                    if kind not in (0, 0x40000000) or not 16 <= length <= len(data):
                        continue
                    target, row = pointer >> 8, pointer & 0xff
                    if target in rows_of and row < len(rows_of[target]) and target != number:
                        self.memo_headers.append(at)
                        # Access keeps long values on pages of their own, marked LVAL.
                        if data[target * self.page + 4:target * self.page + 8] == b"LVAL" and \
                                data[number * self.page + 4:number * self.page + 8] != b"LVAL" and \
                                owner_of.get(number) != CATALOG_PAGE:
                            self.long_value_headers.append(at)
                        if kind == 0:
                            self.chain_rows.append(rows_of[target][row][0])
        self.tables = []        # the user tables: their definitions, columns and usage maps
        f = (dict(kind=0x14, rows=12, cols=25, ridx=31, umap=35, start=43, ridx_size=8,
                  col_size=18, number=1, length=16, flags=13, fixed_at=14) if self.jet3 else
             dict(kind=0x28, rows=16, cols=45, ridx=51, umap=55, start=63, ridx_size=12,
                  col_size=25, number=5, length=23, flags=15, fixed_at=21))
        for number in range(3, self.pages):
            base = number * self.page
            page = data[base:base + self.page]
            if page[0] != 0x02 or page[f["kind"]] != ord("N"):
                continue
            columns = struct.unpack_from("<H", page, f["cols"])[0]
            ridx = struct.unpack_from("<I", page, f["ridx"])[0]
            start = f["start"] + ridx * f["ridx_size"]
            if ridx > 100 or start + columns * f["col_size"] > self.page:
                continue
            entries = [base + start + c * f["col_size"] for c in range(columns)]
            pointer = struct.unpack_from("<I", page, f["umap"])[0]
            table = dict(page=number, rows_at=base + f["rows"], entries=entries,
                         number=f["number"], length=f["length"], flags=f["flags"],
                         fixed_at=f["fixed_at"],
                         umap_at=base + f["umap"], pages=[p for p, o in owner_of.items()
                                                          if o == number and live_of[p]])
            map_page, map_row = pointer >> 8, pointer & 0xff
            if map_page in rows_of and map_row < len(rows_of[map_page]):
                lo, hi = rows_of[map_page][map_row]
                table["map"] = (lo, hi)
                table["rows"] = struct.unpack_from("<I", data, base + f["rows"])[0]
                table["live"] = {p: live_of[p] for p in table["pages"]}
            self.tables.append(table)


def apply(data, layout, recipe):
    kind, a, b = recipe[:3]
    out = bytearray(data)
    size = layout.page
    if kind == "column-swap":
        width = recipe[3]
        out[a:a + width], out[b:b + width] = data[b:b + width], data[a:a + width]
    elif kind == "shared-memo":
        width = recipe[3]
        out[a:a + width] = data[b:b + width]
    elif kind in ("column-length", "column-offset"):
        struct.pack_into("<H", out, a, b)
    elif kind == "page-count":
        out[a] = data[a] & ~b
        struct.pack_into("<I", out, recipe[3], recipe[4])
    elif kind == "bitflip":
        out[a] ^= 1 << b
    elif kind in ("byte", "table-list", "row-bytes", "memo-header", "memo-chain", "column-type",
                  "column-flags", "usage-map"):
        out[a] = b
    elif kind == "truncate":
        del out[a:]
    elif kind == "zero-page":
        out[a * size:(a + 1) * size] = bytes(size)
    elif kind == "swap-pages":
        first, second = bytes(out[a * size:(a + 1) * size]), bytes(out[b * size:(b + 1) * size])
        out[a * size:(a + 1) * size], out[b * size:(b + 1) * size] = second, first
    elif kind == "copy-page":
        out[b * size:(b + 1) * size] = data[a * size:(a + 1) * size]
    return bytes(out)


def a_value(rng, old):
    return rng.choice([0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, old ^ 0x01, old ^ 0x80,
                       (old + 1) & 0xff, (old - 1) & 0xff, rng.randrange(256)])


def place_in(rng, spans):
    start, end = rng.choice(spans)
    return rng.randrange(start, end)


def recipe_for(kind, data, layout, rng):
    pages, size = layout.pages, layout.page
    # Structure lies mostly in the first pages: half the offsets are chosen there.
    limit = len(data) if rng.random() < 0.5 else min(len(data), 64 * size)
    if kind == "bitflip":
        return ("bitflip", rng.randrange(size, limit), rng.randrange(8))
    if kind == "byte":
        offset = rng.randrange(size, limit)
        return ("byte", offset, a_value(rng, data[offset]))
    if kind == "truncate":
        cut = rng.randrange(1, pages) * size if rng.random() < 0.5 else rng.randrange(
            size, len(data))
        return ("truncate", cut, 0)
    if kind == "zero-page":
        return ("zero-page", rng.randrange(1, pages), 0)
    if kind in ("swap-pages", "copy-page"):
        first, second = rng.sample(range(1, pages), 2)
        return (kind, first, second)
    if kind.startswith("column-") or kind in ("usage-map", "page-count"):
        return table_recipe(kind, data, layout, rng)
    if kind == "shared-memo":
        if len(layout.long_value_headers) < 2:
            return None
        target, source = rng.sample(layout.long_value_headers, 2)
        return ("shared-memo", target, source, 12)
    spans = {"table-list": layout.catalog_rows, "row-bytes": layout.user_rows}.get(kind)
    if spans:
        offset = place_in(rng, spans)
    elif kind == "memo-header" and layout.memo_headers:
        offset = rng.choice(layout.memo_headers) + rng.randrange(12)
    elif kind == "memo-chain" and layout.chain_rows:
        offset = rng.choice(layout.chain_rows) + rng.randrange(4)
    else:
        return None
    return (kind, offset, a_value(rng, data[offset]))


def table_recipe(kind, data, layout, rng):
    tables = [t for t in layout.tables if t["entries"]]
    if not tables:
        return None
    table = rng.choice(tables)
    entries = table["entries"]
    entry = rng.choice(entries)
    if kind == "column-type":
        fixed = [e for e in entries if data[e + table["flags"]] & 0x01]
        if not fixed:
            return None
        entry = rng.choice(fixed)
        return ("column-type", entry, rng.choice([k for k in FIXED_LENGTHS if k != data[entry]]))
    if kind == "column-length":
        fixed = [e for e in entries if data[e + table["flags"]] & 0x01]
        if not fixed:
            return None
        entry = rng.choice(fixed)
        return ("column-length", entry + table["length"], rng.choice([0, 1, 2, 4, 8, 17]))
    if kind == "column-offset":
        fixed = [e for e in entries if data[e + table["flags"]] & 0x01 and data[e] != 1]
        if not fixed:
            return None
        entry = rng.choice(fixed)
        at = entry + table["fixed_at"]
        length = struct.unpack_from("<H", data, entry + table["length"])[0]
        moved = struct.unpack_from("<H", data, at)[0] + rng.choice([-2, -1, 1, 2, length, -length])
        return ("column-offset", at, moved & 0xffff)
    if kind == "column-flags":
        at = entry + table["flags"]
        return ("column-flags", at, data[at] ^ (1 << rng.randrange(8)))
    if kind == "column-swap":
        if len(entries) < 2:
            return None
        first, second = rng.sample(entries, 2)
        field = table["number"] if rng.random() < 0.5 else table["length"]
        return ("column-swap", first + field, second + field, 2)
    if kind == "usage-map":
        if rng.random() < 0.5 or "map" not in table:
            at = table["umap_at"]
            return ("usage-map", at, (data[at] + rng.choice([1, -1, 2])) & 0xff)
        lo, hi = table["map"]
        at = rng.randrange(lo, hi)
        return ("usage-map", at, a_value(rng, data[at]))
    if kind == "page-count":
        # Only maps that name their pages in the row itself: type 0, a start page and bits.
        candidates = [t for t in tables if "map" in t and len(t["live"]) >= 1 and
                      data[t["map"][0]] == 0]
        if not candidates:
            return None
        table = rng.choice(candidates)
        lo, hi = table["map"]
        first = struct.unpack_from("<I", data, lo + 1)[0]
        pages = [p for p in table["live"] if 0 <= p - first < (hi - lo - 5) * 8]
        if not pages:
            return None
        page = rng.choice(pages)
        bit = page - first
        rows = max(table["rows"] - table["live"][page], 0)
        return ("page-count", lo + 5 + bit // 8, 1 << (bit % 8), table["rows_at"], rows)
    return None


def as_bytes(value):
    if value is None or isinstance(value, bytes):
        return value
    return str(value).encode()


def row_order(row):
    """Rows with NULLs sort among rows without: None never meets bytes."""
    return [(v is None, v or b"") for v in row]


def catalog_rows(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    db.text_factory = bytes
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table'"):
        quoted = name.decode("utf-8", "replace").replace('"', '""')
        cursor = db.execute(f'SELECT * FROM "{quoted}"')
        header = tuple(d[0] for d in cursor.description)
        rows = [tuple(as_bytes(v) for v in r) for r in cursor]
        tables[name] = (header, sorted(rows, key=row_order))
    db.close()
    return tables


NUMBER = re.compile(rb"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?")


def is_number(value):
    return NUMBER.fullmatch(value) is not None


def value_verdict(x, y):
    if x == y:
        return "identical"
    if x is None or y is None:
        return "null"
    # A number whose digits begin another's (16 read as 1) is a changed byte of a fixed-size
    # value, not a text cut short.
    if len(y) < len(x) and (x.startswith(y) or not y) and not (is_number(x) and is_number(y)):
        return "lost"
    return "changed"


RANK = ["identical", "changed", "null"]


def worse(a, b):
    return a if RANK.index(a) >= RANK.index(b) else b


def table_verdict(clean, damaged):
    (header, rows), (other_header, other) = clean, damaged
    if len(header) != len(other_header) or len(rows) != len(other):
        return "lost"
    verdict = "identical" if header == other_header else "changed"
    missing = collections.Counter(rows)
    missing.subtract(collections.Counter(other))
    added = collections.Counter(other)
    added.subtract(collections.Counter(rows))
    added = [r for r, n in added.items() for _ in range(max(n, 0))]
    # A row that came over once more than it is there, in place of one that is missing: a page
    # of the table copied over another of its pages. Its rows are lost, not changed.
    present = collections.Counter(rows)
    if any(present[row] > 0 for row in added):
        return "lost"
    # Each row that differs is paired with the damaged row most like it.
    for row in sorted((r for r, n in missing.items() for _ in range(max(n, 0))), key=row_order):
        best = max(range(len(added)), key=lambda i: sum(a == b for a, b in zip(row, added[i])))
        for x, y in zip(row, added.pop(best)):
            v = value_verdict(x, y)
            if v == "lost":
                return "lost"
            verdict = worse(verdict, v)
    return verdict


def judge(clean, damaged):
    """'identical', 'changed', 'null' or 'lost' for a catalog made from a damaged copy."""
    if len(damaged) != len(clean):
        return "lost"
    verdict = "identical"
    renamed = [name for name in damaged if name not in clean]
    for name, table in clean.items():
        if name in damaged:
            v = table_verdict(table, damaged[name])
        else:
            # A table whose name came over with other bytes, found by what it holds.
            twins = [n for n in renamed if table_verdict(table, damaged[n]) != "lost"]
            if not twins:
                return "lost"
            renamed.remove(twins[0])
            v = worse("changed", table_verdict(table, damaged[twins[0]]))
        if v == "lost":
            return "lost"
        verdict = worse(verdict, v)
    return verdict


def check_of(message):
    """The check that refused a run, named by its message with names and numbers taken out."""
    text = re.sub(r"„[^“]*“", "„…“", message)
    text = re.sub(r"/\S*qh-fuzz-\S*", "FILE", text)
    text = re.sub(r"[0-9]+", "N", text)
    return text[:110]


def limits(megabytes):
    def apply_limits():
        os.setpgrp()
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if megabytes:
            limit = megabytes * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply_limits


def run_one(tool, sample, data, layout, recipe, args, clean):
    with tempfile.TemporaryDirectory(prefix="qh-fuzz-") as work:
        source = os.path.join(work, "damaged" + os.path.splitext(sample)[1])
        target = os.path.join(work, "out.sqlite")
        with open(source, "wb") as f:
            f.write(apply(data, layout, recipe))
        env = dict(os.environ)
        sanitized = args.sanitized
        if sanitized:
            env["ASAN_OPTIONS"] = f"detect_leaks=0:hard_rss_limit_mb={args.memory}"
        # -v: libmdb's notes and a sanitizer's report reach standard error only with it.
        proc = subprocess.Popen([tool, "-v", source, target], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env,
                                preexec_fn=limits(None if sanitized else args.memory))
        try:
            _, stderr = proc.communicate(timeout=args.timeout)
        except subprocess.TimeoutExpired:
            # The whole process group goes: the tool and any child it started.
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return "hang", ""
        err = stderr.decode("utf-8", "replace")
        if "Sanitizer" in err or "runtime error:" in err:
            return "crash", err[-400:]
        if "rss limit exhausted" in err or "failed to allocate" in err or "bad_alloc" in err:
            return "memory", err[-200:]
        if proc.returncode < 0:
            return "crash", f"signal {-proc.returncode}"
        if proc.returncode != 0:
            last = err.strip().splitlines()[-1] if err.strip() else ""
            return ("refused" if last.startswith("Fehler: ") else "crash"), last
        try:
            return judge(clean, catalog_rows(target)), ""
        except sqlite3.Error as error:
            return "lost", f"catalog unreadable: {error}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--count", type=int, default=250, help="copies per sample and kind")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--samples", default=",".join(SAMPLES),
                        help="files of tests/data/mdb, e.g. jackcess/complexDataTestV2010.accdb")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--memory", type=int, default=2048, help="MB")
    parser.add_argument("--sanitized", action="store_true", help="the tool is an ASan build")
    parser.add_argument("--list-changed", action="store_true",
                        help="print the recipes of changed runs too")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    kinds = args.kinds.split(",")
    samples = args.samples.split(",")

    rng = random.Random(args.seed)
    jobs = []
    cleans = {}
    with tempfile.TemporaryDirectory(prefix="qh-fuzz-clean-") as work:
        for sample in samples:
            data = open(os.path.join(SAMPLE_DIR, sample), "rb").read()
            layout = Layout(data)
            target = os.path.join(work, os.path.basename(sample) + ".sqlite")
            subprocess.run([tool, os.path.join(SAMPLE_DIR, sample), target], check=True,
                           capture_output=True)
            cleans[sample] = catalog_rows(target)
            for kind in kinds:
                for _ in range(args.count):
                    recipe = recipe_for(kind, data, layout, rng)
                    if recipe:
                        jobs.append((sample, data, layout, recipe))

    verdicts = ["crash", "hang", "memory", "refused", "identical", "changed", "null", "lost"]
    counts = collections.Counter()
    per_kind = collections.defaultdict(collections.Counter)
    per_sample = collections.defaultdict(collections.Counter)
    findings = []
    reasons = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(run_one, tool, s, d, lay, r, args, cleans[s]): (s, r)
                   for s, d, lay, r in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            sample, recipe = futures[future]
            verdict, detail = future.result()
            counts[verdict] += 1
            per_kind[recipe[0]][verdict] += 1
            per_sample[sample][verdict] += 1
            if verdict in ("crash", "hang", "memory", "lost", "null") or (
                    verdict == "changed" and args.list_changed):
                findings.append((verdict, sample, recipe, detail))
            if verdict == "refused":
                reasons[check_of(detail)] += 1
            if done % 500 == 0:
                print(f"{done}/{len(jobs)} {dict(counts)}", file=sys.stderr, flush=True)

    different = counts["changed"] + counts["null"] + counts["lost"]
    print(f"{len(jobs)} damaged copies: crash {counts['crash']}, hang {counts['hang']}, "
          f"memory {counts['memory']}, refused {counts['refused']}, identical "
          f"{counts['identical']}, silently different {different} (changed {counts['changed']}, "
          f"null {counts['null']}, lost {counts['lost']})")
    width = max(len(name) for name in kinds + samples) + 1
    print(" " * width + "".join(f"{v:>10}" for v in verdicts))
    for name, table in [(k, per_kind[k]) for k in kinds] + [(s, per_sample[s]) for s in samples]:
        print(f"{name:{width}}" + "".join(f"{table[v]:>10}" for v in verdicts))
    for verdict, sample, recipe, detail in sorted(findings):
        kind, a, b = recipe[:3]
        rest = "".join(f" {x:#x}" for x in recipe[3:])
        print(f"{verdict:7} {sample:{width}} {kind:13} 0x{a:x} {b:#x}{rest} {detail[:160]!r}")
    # What refused each run, by the start of its message: how often each check refuses.
    print()
    print("refusals by check:")
    for reason, n in sorted(reasons.items(), key=lambda x: -x[1]):
        print(f"{n:7}  {reason}")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    main()
