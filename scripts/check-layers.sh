#!/usr/bin/env bash
# Checks that the libraries under src/ depend on each other one way only: each folder may
# include from itself and from the folders listed for it, nothing else, whether the include is
# written "core/AppState.h" or <core/AppState.h>. The programs in app/ and tools/ are checked
# the same way.
#
# The database libraries' own headers belong to the store's engines: SQLite's to
# src/catalogdb/sqlite, libpq's to src/catalogdb/server, and both to src/catalogimport, which
# writes the new SQLite catalog and copies it into a server with libpq's COPY. The rest of the
# store talks to the engines through their interface, and everything above the store and the
# programs reach the databases through the store only.
#
# The same holds for the engines' own headers (catalogdb/sqlite/, catalogdb/server/): they belong
# to the store and to catalogimport, which builds files and copies into servers; nothing above
# the store names an engine, and one engine does not reach into the other.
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
sqlite_headers='sqlite3\.h|sqlite3ext\.h'
libpq_headers='libpq-fe\.h|libpq-events\.h|libpq/[^>"]*|postgres_ext\.h'
openssl_headers='openssl/[^>"]*'
# Where each library's headers may be included: folders below src/.
sqlite_folders=" catalogdb/sqlite catalogimport "
libpq_folders=" catalogdb/server catalogimport "
# OpenSSL tells what is wrong with a server's certificate, beside libpq.
openssl_folders=" catalogdb/server "
# Who may include the engines' headers, and which engine an engine must not include.
engine_users=" catalogdb catalogimport "
declare -A other_engine=([catalogdb/sqlite]=catalogdb/server [catalogdb/server]=catalogdb/sqlite)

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
    engine_include='^\s*#\s*include\s*["<]catalogdb/(sqlite|server)/'
    while IFS=: read -r file line text; do
        place=${file#src/}
        if [[ " $engine_users " != *" $layer "* ]]; then
            echo "$file:$line: only catalogdb and catalogimport may include an engine's headers"
            status=1
            continue
        fi
        for engine in "${!other_engine[@]}"; do
            if [[ $place == "$engine"/* && $text =~ [\"\<]${other_engine[$engine]}/ ]]; then
                echo "$file:$line: $engine must not include from ${other_engine[$engine]}"
                status=1
            fi
        done
    done < <(grep -rnE "$engine_include" "$folder" || true)
    for library in sqlite libpq openssl; do
        headers_var=${library}_headers
        folders_var=${library}_folders
        while IFS=: read -r file line text; do
            place=${file#src/}
            allowed_here=false
            for folder_allowed in ${!folders_var}; do
                [[ $place == "$folder_allowed"/* ]] && allowed_here=true
            done
            $allowed_here && continue
            echo "$file:$line: only${!folders_var% } may include the $library headers"
            status=1
        done < <(grep -rnE "^\s*#\s*include\s*[\"<](${!headers_var})[\">]" "$folder" || true)
    done
    # Every include of the project names its folder.
    if grep -rnE '^\s*#\s*include\s*"[A-Za-z0-9_]+\.h"' "$folder"; then
        echo "$folder: includes above do not name their folder"
        status=1
    fi
done
exit $status
