#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD-DIR]. The package lands in BUILD-DIR
# (default build-deb/) as quandor-hilfe_<version>_<arch>.deb. The programs are built with
# Debian's hardening flags (fortify, stack protector, RELRO, immediate binding, PIE) and
# stripped. CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# On top of Debian 12's flags what later Debian releases add by default: fortify level 3, which
# also guards the memcpy, memmove and memset calls whose sizes are known only at run time (at
# level 2 the programs use no protected function at all), stack clash protection, and on x86
# control-flow protection (whose marking a program carries only when the C library's start files
# carry it too, which Debian 12's do not).
extra="-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -fstack-clash-protection"
case $(dpkg-architecture -qDEB_HOST_ARCH_CPU) in
    amd64 | i386) extra+=" -fcf-protection" ;;
esac
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS) $extra"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $extra"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
# The build type "None" adds no flags of its own to Debian's.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DQH_SYSTEM_PACKAGE=ON \
      -DQH_BUILD_TESTS=OFF -DQH_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$dir"
rm -f "$dir"/quandor-hilfe_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quandor-hilfe_*.deb
