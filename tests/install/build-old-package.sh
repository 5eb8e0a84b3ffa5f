#!/usr/bin/env bash
# Builds the Debian package of an earlier commit of this project, to upgrade from:
#   tests/install/build-old-package.sh COMMIT DIR
# The package lands as DIR/old.deb; a second call for the same commit keeps it. Exits 77 when
# the source is no git checkout that holds COMMIT.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
commit=$1
dir=$2
if ! git -C "$source" cat-file -e "$commit^{commit}" 2>/dev/null; then
    echo "build-old-package.sh: no commit $commit in $source" >&2
    exit 77
fi
if [ -f "$dir/old.deb" ] && [ "$(cat "$dir/commit" 2>/dev/null)" = "$commit" ]; then
    exit 0
fi
rm -rf "$dir"
mkdir -p "$dir/src"
git -C "$source" archive "$commit" | tar -x -C "$dir/src"
"$dir/src/scripts/package.sh" "$dir/build" >"$dir/build.log" 2>&1 || { cat "$dir/build.log" >&2; exit 1; }
cp "$dir"/build/quandor-hilfe_*.deb "$dir/old.deb"
echo "$commit" >"$dir/commit"
