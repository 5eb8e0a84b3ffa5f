#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format; with --check, changes nothing and
# fails when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --check ]]; then
    git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
else
    git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format -i
fi
