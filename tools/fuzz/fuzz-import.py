#!/usr/bin/env python3
"""Damages copies of the Access samples and runs quandor-import on each.

    tools/fuzz/fuzz-import.py --tool build-release/bin/quandor-import [--count 500] [--seed 1]

Every damaged copy is made from one sample of tests/data/mdb by one recipe: a page set to
zeros, one byte set to a value, or four bytes set to 0xFF. Each run is sorted into:

  crash     ended by a signal, or a sanitizer report on standard error
  hang      did not end within --timeout seconds
  memory    went past --memory MB (address space, or RSS under a sanitizer)
  refused   exit code 1 with a message: the file was refused
  ok        exit code 0, the catalog matches the import of the undamaged sample
  changed   exit code 0, values differ in a way the damage can explain (a byte of a text)
  wrong     exit code 0, but rows or tables are missing, or a text or binary value came over
            cut or empty: data lost without a word

The recipes of every crash, hang, memory and wrong run are printed, so they can become
regression cases. Not part of CI: it takes minutes and needs python3.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import resource
import signal
import sqlite3
import subprocess
import sys
import tempfile

SAMPLES = ["nwind.mdb", "jet3_test.mdb", "DateTestDatabase.mdb", "longtext.accdb"]
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_DIR = os.path.join(HERE, "..", "..", "tests", "data", "mdb")


def page_size(data):
    return 2048 if data[0x14] == 0 else 4096


def apply(data, recipe):
    kind, offset, value = recipe
    out = bytearray(data)
    if kind == "zero-page":
        size = page_size(data)
        out[offset * size:(offset + 1) * size] = bytes(size)
    elif kind == "byte":
        out[offset] = value
    elif kind == "ff4":
        out[offset:offset + 4] = b"\xff\xff\xff\xff"
    return bytes(out)


def recipes_for(name, data, rng, count):
    pages = len(data) // page_size(data)
    result = []
    # Every page zeroed once where the file is small enough, else a sample of them.
    zero_pages = list(range(1, pages)) if pages <= 250 else rng.sample(range(1, pages), 250)
    result += [("zero-page", p, 0) for p in zero_pages]
    for _ in range(count):
        # Structure lies mostly in the first pages: half the bytes are chosen there.
        limit = len(data) if rng.random() < 0.5 else min(len(data), 64 * page_size(data))
        offset = rng.randrange(page_size(data), limit)
        if rng.random() < 0.8:
            result.append(("byte", offset, rng.choice([0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF,
                                                        rng.randrange(256)])))
        else:
            result.append(("ff4", offset, 0xFF))
    return result


def as_bytes(value):
    if value is None or isinstance(value, bytes):
        return value
    return str(value).encode()


def catalog_rows(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    db.text_factory = bytes
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table'"):
        rows = db.execute(f'SELECT * FROM "{name.decode().replace(chr(34), chr(34) * 2)}"')
        rows = [tuple(as_bytes(v) for v in r) for r in rows]
        tables[name] = sorted(rows, key=lambda r: [(v is None, v or b"") for v in r])
    db.close()
    return tables


def judge(clean, damaged, kind):
    """'ok', 'changed' or 'wrong' for a catalog made from a damaged copy."""
    if set(damaged) != set(clean):
        return "wrong"
    verdict = "ok"
    for table, rows in clean.items():
        other = damaged[table]
        if len(other) != len(rows):
            return "wrong"
        if other == rows:
            continue
        if kind == "zero-page":
            return "wrong"  # zeros are never a text somebody wrote
        for a, b in zip(rows, other):
            for x, y in zip(a, b):
                if x == y:
                    continue
                if x is not None and (y is None or (len(y) < len(x) and x.startswith(y))):
                    return "wrong"  # a value cut short or gone
                verdict = "changed"
    return verdict


def limits(megabytes):
    def apply_limits():
        os.setpgrp()
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if megabytes:
            limit = megabytes * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply_limits


def run_one(tool, sample, data, recipe, args, clean):
    with tempfile.TemporaryDirectory(prefix="qh-fuzz-") as work:
        source = os.path.join(work, "damaged" + os.path.splitext(sample)[1])
        target = os.path.join(work, "out.sqlite")
        with open(source, "wb") as f:
            f.write(apply(data, recipe))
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
        run = subprocess.CompletedProcess(proc.args, proc.returncode, b"", stderr)
        err = run.stderr.decode("utf-8", "replace")
        if "Sanitizer" in err or "runtime error:" in err:
            return "crash", err[-400:]
        if "rss limit exhausted" in err or "failed to allocate" in err or "bad_alloc" in err:
            return "memory", err[-200:]
        if run.returncode < 0:
            return "crash", f"signal {-run.returncode}"
        if run.returncode != 0:
            return "refused", err.strip().splitlines()[-1] if err.strip() else ""
        try:
            return judge(clean, catalog_rows(target), recipe[0]), ""
        except sqlite3.Error as error:
            return "wrong", f"catalog unreadable: {error}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--count", type=int, default=300, help="byte recipes per sample")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--memory", type=int, default=2048, help="MB")
    parser.add_argument("--sanitized", action="store_true", help="the tool is an ASan build")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)

    rng = random.Random(args.seed)
    jobs = []
    cleans = {}
    with tempfile.TemporaryDirectory(prefix="qh-fuzz-clean-") as work:
        for sample in SAMPLES:
            data = open(os.path.join(SAMPLE_DIR, sample), "rb").read()
            target = os.path.join(work, sample + ".sqlite")
            subprocess.run([tool, os.path.join(SAMPLE_DIR, sample), target], check=True,
                           capture_output=True)
            cleans[sample] = catalog_rows(target)
            jobs += [(sample, data, r) for r in recipes_for(sample, data, rng, args.count)]

    counts = collections.Counter()
    per_sample = collections.defaultdict(collections.Counter)
    findings = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(run_one, tool, s, d, r, args, cleans[s]): (s, r)
                   for s, d, r in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            sample, recipe = futures[future]
            verdict, detail = future.result()
            counts[verdict] += 1
            per_sample[sample][verdict] += 1
            if verdict in ("crash", "hang", "memory", "wrong"):
                findings.append((verdict, sample, recipe, detail))
            if done % 200 == 0:
                print(f"{done}/{len(jobs)} {dict(counts)}", file=sys.stderr, flush=True)

    print(f"{len(jobs)} damaged copies: " +
          ", ".join(f"{k} {counts[k]}" for k in
                    ("crash", "hang", "memory", "wrong", "refused", "changed", "ok")))
    for sample in SAMPLES:
        print(f"  {sample}: {dict(per_sample[sample])}")
    for verdict, sample, (kind, offset, value), detail in sorted(findings):
        where = f"page {offset}" if kind == "zero-page" else f"offset 0x{offset:x}"
        print(f"{verdict:7} {sample:22} {kind:9} {where} value 0x{value:02x} {detail[:160]!r}")


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    main()
