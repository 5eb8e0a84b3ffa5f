#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every source file of a build (build/ unless
# given, which scripts/build.sh makes) in parallel; fails on any finding. Generated files (moc)
# and the libraries' headers are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "No $build/compile_commands.json: build first (scripts/build.sh)." >&2
    exit 2
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Every translation unit below the source folders; the build folder's own (moc) files are left out.
python3 - "$build/compile_commands.json" "$root" <<'PY' |
import json, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith(root) and path[len(root):].split("/")[0] in ("src", "app", "tools", "data", "bench", "tests"):
        print(path)
PY
    sort -u | xargs -P "${QH_TIDY_JOBS:-$(nproc)}" -n 1 \
        clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
        --header-filter="^$root/(src|app|tools|data|bench|tests)/" >"$out" 2>&1 || status=$?
# A header's finding shows once for every file that includes it: print each once.
grep -E '^/.*: (warning|error): ' "$out" | sort -u || true
if [ "${status:-0}" -ne 0 ]; then
    echo "clang-tidy: findings above (or a file it could not read: see $build/tidy.log)." >&2
    cp "$out" "$build/tidy.log"
    exit 1
fi
echo "clang-tidy: no findings."
