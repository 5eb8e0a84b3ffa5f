#!/usr/bin/env bash
# Makes the upstream tarball quandor-hilfe_<upstream>.orig.tar.xz that dpkg-buildpackage wants
# beside the tree, so that a clean clone builds the package with two commands:
#   scripts/orig-tarball.sh && dpkg-buildpackage -us -uc
# It holds the files git tracks, as the work tree has them, without debian/: nothing git does
# not know (a private Data.mdb, a build folder) can go out in it. Owners and times are fixed, so
# the same tree gives the same tarball. OUT-DIR (default: the tree's parent folder) is where it
# lands: scripts/orig-tarball.sh [OUT-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" != "$source" ]; then
    echo "orig-tarball.sh: $source is no git checkout; only a checkout knows what it tracks" >&2
    exit 1
fi
version=$(dpkg-parsechangelog -S Version)
upstream=${version#*:}
upstream=${upstream%-*}
out=$(mkdir -p "${1:-..}" && cd "${1:-..}" && pwd)
tarball=$out/quandor-hilfe_$upstream.orig.tar.xz
# Tracked files that are there (a deleted one is no part of the tree), debian/ left out.
git -C "$source" ls-files -z --cached |
    (cd "$source" && xargs -0 sh -c 'for f; do case $f in debian/*) continue;; esac
        if [ -e "$f" ] || [ -L "$f" ]; then printf "%s\0" "$f"; fi; done' sh) |
    tar -C "$source" --null -T - --sort=name --owner=0 --group=0 --numeric-owner \
        --mtime="@$(dpkg-parsechangelog -S Timestamp)" \
        --transform="s,^,quandor-hilfe-$upstream/," -cJf "$tarball.new"
mv "$tarball.new" "$tarball"
echo "$tarball"
