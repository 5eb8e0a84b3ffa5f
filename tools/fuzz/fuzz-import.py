#!/usr/bin/env python3
"""Damages copies of the Access samples and runs quandor-import on each.

    tools/fuzz/fuzz-import.py --tool build-release/bin/quandor-import [--count 2500] [--seed 1]
                              [--jobs 6] [--kinds bitflip,memo-header,...]

Every damaged copy is made from one sample of tests/data/mdb by one recipe:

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
         "row-bytes", "memo-header", "memo-chain"]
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
        rows_of = {}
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
                        if kind == 0:
                            self.chain_rows.append(rows_of[target][row][0])


def apply(data, layout, recipe):
    kind, a, b = recipe
    out = bytearray(data)
    size = layout.page
    if kind == "bitflip":
        out[a] ^= 1 << b
    elif kind in ("byte", "table-list", "row-bytes", "memo-header", "memo-chain"):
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


def as_bytes(value):
    if value is None or isinstance(value, bytes):
        return value
    return str(value).encode()


def catalog_rows(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    db.text_factory = bytes
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table'"):
        quoted = name.decode("utf-8", "replace").replace('"', '""')
        cursor = db.execute(f'SELECT * FROM "{quoted}"')
        header = tuple(d[0] for d in cursor.description)
        rows = [tuple(as_bytes(v) for v in r) for r in cursor]
        tables[name] = (header, sorted(rows, key=lambda r: [(v is None, v or b"") for v in r]))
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
    for row in sorted(r for r, n in missing.items() for _ in range(max(n, 0))):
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
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--memory", type=int, default=2048, help="MB")
    parser.add_argument("--sanitized", action="store_true", help="the tool is an ASan build")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    kinds = args.kinds.split(",")

    rng = random.Random(args.seed)
    jobs = []
    cleans = {}
    with tempfile.TemporaryDirectory(prefix="qh-fuzz-clean-") as work:
        for sample in SAMPLES:
            data = open(os.path.join(SAMPLE_DIR, sample), "rb").read()
            layout = Layout(data)
            target = os.path.join(work, sample + ".sqlite")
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
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(run_one, tool, s, d, lay, r, args, cleans[s]): (s, r)
                   for s, d, lay, r in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            sample, recipe = futures[future]
            verdict, detail = future.result()
            counts[verdict] += 1
            per_kind[recipe[0]][verdict] += 1
            per_sample[sample][verdict] += 1
            if verdict in ("crash", "hang", "memory", "lost", "null"):
                findings.append((verdict, sample, recipe, detail))
            if done % 500 == 0:
                print(f"{done}/{len(jobs)} {dict(counts)}", file=sys.stderr, flush=True)

    different = counts["changed"] + counts["null"] + counts["lost"]
    print(f"{len(jobs)} damaged copies: crash {counts['crash']}, hang {counts['hang']}, "
          f"memory {counts['memory']}, refused {counts['refused']}, identical "
          f"{counts['identical']}, silently different {different} (changed {counts['changed']}, "
          f"null {counts['null']}, lost {counts['lost']})")
    print(f"{'':14}" + "".join(f"{v:>10}" for v in verdicts))
    for name, table in [(k, per_kind[k]) for k in kinds] + [(s, per_sample[s]) for s in SAMPLES]:
        print(f"{name:14}" + "".join(f"{table[v]:>10}" for v in verdicts))
    for verdict, sample, (kind, a, b), detail in sorted(findings):
        print(f"{verdict:7} {sample:22} {kind:12} 0x{a:x} {b:#x} {detail[:160]!r}")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    main()
