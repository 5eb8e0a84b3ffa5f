#!/usr/bin/env bash
# Checks that the libraries under src/ depend on each other one way only: each folder may
# include from itself and from the folders listed for it, nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
    [catalogdb]=""
    [catalogimport]="catalogdb"
    [core]="catalogdb"
    [uikit]="core catalogdb"
    [browser]="uikit core catalogdb"
    [search]="browser uikit core catalogdb"
    [editor]="browser uikit core catalogdb"
    [info]="browser uikit core catalogdb"
    [shell]="search editor info browser uikit core catalogimport catalogdb"
    [web]="catalogdb"
)
status=0
for folder in src/*/; do
    layer=$(basename "$folder")
    if [[ -z ${allowed[$layer]+x} ]]; then
        echo "src/$layer: a folder the layer list does not know"
        status=1
        continue
    fi
    while IFS=: read -r file line text; do
        used=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
        [[ $used == "$layer" ]] && continue
        if [[ " ${allowed[$layer]} " != *" $used "* ]]; then
            echo "$file:$line: $layer must not include from $used"
            status=1
        fi
    done < <(grep -rnE '^\s*#\s*include "[a-z]+/' "$folder" || true)
    # Every include of the project names its folder.
    if grep -rnE '^\s*#\s*include "[A-Za-z0-9_]+\.h"' "$folder"; then
        echo "src/$layer: includes above do not name their folder"
        status=1
    fi
done
exit $status
