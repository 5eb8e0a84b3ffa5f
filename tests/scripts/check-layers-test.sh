#!/usr/bin/env bash
# Plants includes into a copy of the sources and checks that scripts/check-layers.sh finds
# each wrong one, names the file and line, and lets the right ones pass.
# Usage: check-layers-test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One copy of the sources; each case plants its line and takes it away again.
mkdir -p "$work/tree/scripts"
cp -r "$source_dir/src" "$source_dir/app" "$source_dir/tools" "$work/tree/"
cp "$source_dir/scripts/check-layers.sh" "$work/tree/scripts/"

# expect pass|fail FILE LINE [WORDS]: plants LINE at the top of FILE (made if missing) in the
# copy; a failure must name FILE:1, or WORDS when given.
expect() {
    local want=$1 file=$2 line=$3 words=${4:-$2:1:}
    local path="$work/tree/$file"
    local had=no
    [[ -f $path ]] && had=yes && cp "$path" "$work/original"
    mkdir -p "$(dirname "$path")"
    if [[ $had == yes ]]; then
        { printf '%s\n' "$line"; cat "$work/original"; } >"$path"
    else
        printf '%s\n' "$line" >"$path"
    fi
    local output rc=0
    output=$(bash "$work/tree/scripts/check-layers.sh" 2>&1) || rc=$?
    if [[ $want == pass && $rc -ne 0 ]]; then
        echo "FAIL: '$line' in $file should pass, but:"
        echo "$output"
        failures=$((failures + 1))
    elif [[ $want == fail && ($rc -eq 0 || $output != *"$words"*) ]]; then
        echo "FAIL: '$line' in $file should be reported with '$words', but (rc $rc):"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $want: '$line' in $file"
    fi
    if [[ $had == yes ]]; then
        cp "$work/original" "$path"
    else
        rm -f "$path"
        rmdir "$(dirname "$path")" 2>/dev/null || true
    fi
}

expect pass src/catalogdb/Connection.cpp '#include <QString>'
expect pass src/catalogdb/Connection.cpp '#include <sys/stat.h>'
expect pass src/catalogdb/sqlite/FileStore.cpp '#include <sqlite3.h>'
expect pass src/catalogdb/server/PgSession.cpp '#include <libpq-fe.h>'
expect pass src/catalogimport/JetImport.cpp '#include <sqlite3.h>'
expect pass src/catalogimport/ServerImport.cpp '#include <libpq-fe.h>'
expect pass src/catalogdb/server/TlsProbe.cpp '#include <openssl/ssl.h>'
expect pass src/editor/EntrySaver.cpp '#include <core/AppState.h>'
expect pass src/shell/Startup.cpp '#include "catalogimport/CatalogConversion.h"'
expect pass tools/import_catalog.cpp '#include <catalogimport/JetImport.h>'
expect pass src/catalogdb/Connection.cpp '#include "base/UniqueFd.h"'
expect pass src/web/Site.cpp '#include "base/WriteAll.h"'
expect fail src/base/WorkFile.cpp '#include "catalogdb/Connection.h"'
expect fail src/base/WorkFile.cpp '#include <sqlite3.h>'
expect fail src/catalogdb/Connection.cpp '#include <core/AppState.h>'
expect fail src/catalogdb/Connection.cpp '#include "core/AppState.h"'
expect fail src/catalogdb/Connection.cpp '  #  include  <browser/EntryView.h>'
expect fail src/core/AppState.h '#include <uikit/MainUi.h>'
expect fail src/browser/EntryView.cpp '#include <editor/EntrySaver.h>'
expect fail src/catalogimport/JetImport.cpp '#include <core/AppState.h>'
expect fail src/catalogdb/Connection.cpp '#include <sqlite3.h>'
expect fail src/catalogdb/Recordset.cpp '#include <libpq-fe.h>'
expect fail src/catalogdb/server/ServerStore.cpp '#include <sqlite3.h>'
expect fail src/catalogdb/sqlite/FileStore.cpp '#include <libpq-fe.h>'
expect fail src/web/WebCatalog.cpp '#include <sqlite3.h>'
expect fail src/editor/EntrySaver.cpp '#include <sqlite3.h>'
expect fail src/editor/EntrySaver.cpp '#include "sqlite3.h"'
expect fail src/core/AppState.h '#include <libpq-fe.h>'
expect fail src/shell/Startup.cpp '#include <libpq/libpq-fs.h>'
expect fail src/catalogdb/Connection.cpp '#include <openssl/x509.h>'
expect fail src/web/WebServer.cpp '#include "openssl/ssl.h"'
expect fail tools/import_catalog.cpp '#include <sqlite3.h>'
expect fail tools/import_catalog.cpp '#include <shell/Startup.h>'
expect fail src/browser/EntryView.cpp '#include "EntryView.h"'
# The engines' headers: the store and the import may include them, nothing above the store, and
# one engine not the other's.
expect pass src/catalogdb/Connection.cpp '#include "catalogdb/sqlite/FileStore.h"'
expect pass src/catalogdb/Connection.cpp '#include <catalogdb/server/ServerStore.h>'
expect pass src/catalogdb/server/ServerTables.cpp '#include "catalogdb/server/PgSession.h"'
expect pass src/catalogimport/ServerImport.cpp '#include "catalogdb/server/PgSession.h"'
expect pass src/catalogimport/JetImport.cpp '#include <catalogdb/sqlite/Statement.h>'
expect fail src/shell/Startup.cpp '#include "catalogdb/sqlite/OpenFailure.h"'
expect fail src/web/WebCatalog.cpp '#include "catalogdb/server/PgSession.h"'
expect fail src/web/WebCatalog.cpp '  #  include  <catalogdb/sqlite/FileStore.h>'
expect fail src/browser/EntryView.cpp '#include <catalogdb/server/ServerErrors.h>'
expect fail tools/import_catalog.cpp '#include "catalogdb/server/PgSession.h"'
expect fail app/main.cpp '#include "catalogdb/sqlite/FileStore.h"'
expect fail src/catalogdb/sqlite/FileStore.cpp '#include "catalogdb/server/ServerErrors.h"'
expect fail src/catalogdb/server/ServerStore.cpp '#include <catalogdb/sqlite/Statement.h>'
expect fail src/newlayer/Thing.cpp '#include <QString>' 'src/newlayer/: a folder the layer list'

# The sources as they are pass, the copy too after every case.
if ! bash "$work/tree/scripts/check-layers.sh"; then
    echo "FAIL: the sources as they are do not pass"
    failures=$((failures + 1))
fi
exit $((failures > 0))
