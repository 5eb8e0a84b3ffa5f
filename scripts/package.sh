#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD-DIR]. The package lands in BUILD-DIR
# (default build-deb/) as quandor-hilfe_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-deb}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQH_SYSTEM_PACKAGE=ON \
      -DQH_BUILD_TESTS=OFF -DQH_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quandor-hilfe_*.deb
