#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, if any are missing, and
# the npm packages of the tests (scripts/npm-deps.sh).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libsqlite3-dev sqlite3
          mdbtools-dev mdbtools libpq-dev libssl-dev zlib1g-dev clang-tidy python3 postgresql desktop-file-utils dpkg-dev googletest libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2
          xvfb xauth imagemagick qt6-translations-l10n librsvg2-bin lintian devscripts appstream
          man-db xdg-utils adduser qt6-qpa-plugins git clang-format openssl debhelper autopkgtest
          xdotool openbox wrk nginx-light chromium chromium-driver python3-selenium strace systemd)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm for the tests' npm packages: Debian's, unless the machine has one of its own.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The npm packages of the tests (axe-core), as their lock file names them.
"$(dirname "$0")/npm-deps.sh"
