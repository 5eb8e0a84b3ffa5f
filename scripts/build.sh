#!/usr/bin/env bash
# Configures and builds into build/ (the "dev" preset); extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev -DQH_WERROR="${QH_WERROR:-OFF}" >/dev/null
cmake --build --preset dev -j "$(nproc)" "$@"
