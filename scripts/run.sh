#!/usr/bin/env bash
# Builds the program and starts it on build/bin/Data.mdb, made from the sample catalog if missing.
# Arguments are passed to the program: scripts/run.sh work, scripts/run.sh Strings.Left
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target quandor-hilfe quandor-makedb
if [ ! -e build/bin/Data.mdb ]; then
    build/bin/quandor-makedb data/catalog.sql build/bin/Data.mdb
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Kein Bildschirm gefunden (DISPLAY ist leer). Ohne Bildschirm so starten: xvfb-run -a scripts/run.sh $*"
    exit 1
fi
exec build/bin/quandor-hilfe "$@"
