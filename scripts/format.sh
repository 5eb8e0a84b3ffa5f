#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format -i
