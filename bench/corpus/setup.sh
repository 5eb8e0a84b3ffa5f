#!/usr/bin/env bash
# Installs what the corpus bench needs: Debian's nodejs and npm (if missing) and the npm package
# mdb-reader at the version package-lock.json holds, into bench/corpus/node_modules.
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends nodejs npm
fi
# Exactly what the lock file names, nothing newer.
npm ci --no-audit --no-fund --ignore-scripts >/dev/null
