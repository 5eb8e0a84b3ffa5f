#!/usr/bin/env bash
# Checks that the libraries under src/ depend on each other one way only: each folder may
# include from itself and from the folders listed for it, nothing else, whether the include is
# written "core/AppState.h" or <core/AppState.h>. The programs in app/ and tools/ are checked
# the same way.
#
# The database libraries' own headers (sqlite3.h, libpq-fe.h and the rest of SQLite's and
# libpq's) belong to the store layer: src/catalogdb, and src/catalogimport, which writes the
# new SQLite catalog and copies it into a server with libpq's COPY. Everything above them and
# the programs reach the databases through those two only.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
    [base]=""
    [catalogdb]="base"
    [catalogimport]="catalogdb base"
    [core]="catalogdb base"
    [uikit]="core catalogdb base"
    [browser]="uikit core catalogdb base"
    [search]="browser uikit core catalogdb base"
    [editor]="browser uikit core catalogdb base"
    [info]="browser uikit core catalogdb base"
    [shell]="search editor info browser uikit core catalogimport catalogdb base"
    [tools]="web catalogimport catalogdb base"
    [app]="shell"
    [web]="catalogdb base"
)
# src/web still opens the file catalog with SQLite itself (WebCatalog.cpp); until those calls
# move into catalogdb it is let through here, and nothing else above the store is.
store_layers=" catalogdb catalogimport web "
store_headers='sqlite3\.h|sqlite3ext\.h|libpq-fe\.h|libpq-events\.h|libpq/[^>"]*|postgres_ext\.h'

project=""
for folder in src/*/; do
    project+="$(basename "$folder")|"
done
project=${project%|}

status=0
for folder in src/*/ tools/ app/; do
    [[ -d $folder ]] || continue
    layer=$(basename "$folder")
    if [[ -z ${allowed[$layer]+x} ]]; then
        echo "$folder: a folder the layer list does not know"
        status=1
        continue
    fi
    while IFS=: read -r file line text; do
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([a-z]+)/ ]] || continue
        used=${BASH_REMATCH[1]}
        [[ $used == "$layer" ]] && continue
        if [[ " ${allowed[$layer]} " != *" $used "* ]]; then
            echo "$file:$line: $layer must not include from $used"
            status=1
        fi
    done < <(grep -rnE "^\s*#\s*include\s*[\"<]($project)/" "$folder" || true)
    if [[ $store_layers != *" $layer "* ]]; then
        while IFS=: read -r file line text; do
            echo "$file:$line: $layer must not include the database library's headers" \
                "(only ${store_layers# } may)"
            status=1
        done < <(grep -rnE "^\s*#\s*include\s*[\"<]($store_headers)[\">]" "$folder" || true)
    fi
    # Every include of the project names its folder.
    if grep -rnE '^\s*#\s*include\s*"[A-Za-z0-9_]+\.h"' "$folder"; then
        echo "$folder: includes above do not name their folder"
        status=1
    fi
done
exit $status
