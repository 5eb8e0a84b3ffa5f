#!/usr/bin/env bash
# Builds the Debian source and binary packages: scripts/package.sh [OUT-DIR]. They land in
# OUT-DIR (default build-deb/): quandor-hilfe_<version>.dsc with the upstream tarball and the
# debian/ tarball, quandor-hilfe_<version>_<arch>.deb (and its -dbgsym package), the
# .buildinfo and the .changes, and the build's compile_commands.json.
#
# dpkg-buildpackage builds in the source tree it is started in. This runs it in a tree unpacked
# from the upstream tarball of the files git tracks (scripts/orig-tarball.sh) with debian/ beside
# it, so a build/ here is neither touched nor packed, nor any file git does not track.
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
source=$PWD
out=$(mkdir -p "${1:-build-deb}" && cd "${1:-build-deb}" && pwd)
version=$(dpkg-parsechangelog -S Version)
upstream=${version#*:}
upstream=${upstream%-*}
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/quandor-hilfe-$upstream
if git -C "$source" rev-parse --show-toplevel 2>/dev/null | grep -qx "$source"; then
    # The upstream tarball of the files git tracks (scripts/orig-tarball.sh), and the tree built
    # from it with debian/ beside it: an untracked file goes out in neither.
    scripts/orig-tarball.sh "$work" >/dev/null
    tar -C "$work" -xJf "$work/quandor-hilfe_$upstream.orig.tar.xz"
    git -C "$source" ls-files -z --cached debian | tar -C "$source" --null -T - -cf - |
        tar -C "$tree" -xf -
else
    # A tree unpacked from a source package: everything but the build folders.
    mkdir "$tree"
    tar -C "$source" --exclude='./build*' --exclude='./obj-*' --exclude=./.git --exclude=./.cache \
        --exclude=./tests/web/axe/node_modules -cf - . | tar -C "$tree" -xf -
    tar -C "$work" --exclude="quandor-hilfe-$upstream/debian" --sort=name --owner=0 --group=0 \
        --numeric-owner --mtime="@$(dpkg-parsechangelog -S Timestamp)" \
        -cJf "$work/quandor-hilfe_$upstream.orig.tar.xz" "quandor-hilfe-$upstream"
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) || { tail -n 25 "$work/build.log" >&2; exit 1; }
rm -f "$out"/quandor-hilfe_* "$out"/quandor-hilfe-dbgsym_*
cp "$work/build.log" "$out/build.log"
cp "$tree"/obj-*/compile_commands.json "$out/"
find "$work" -maxdepth 1 -type f -name 'quandor-hilfe*' ! -name '*.log' -exec mv -t "$out" {} +
ls "$out"/quandor-hilfe_*
